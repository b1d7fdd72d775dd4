#include "binding.h"

namespace pvpython {

void DefineAnimation(py::module_ &) {}

}  // namespace pvpython
