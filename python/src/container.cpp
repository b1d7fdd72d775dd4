#include "source.h"

namespace pvpython {

py::object ContainerValues(const QbxInfo *) { return py::none(); }

void DefineContainer(py::module_ &) {}

}  // namespace pvpython
