#include "binding.h"

namespace pvpython {

void DefineEncode(py::module_ &) {}

}  // namespace pvpython
