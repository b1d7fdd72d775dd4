#include "binding.h"

namespace pvpython {

void DefineBatch(py::module_ &) {}

}  // namespace pvpython
