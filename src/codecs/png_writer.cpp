// Not written yet: the kind is refused.
#include "api/writers.h"

namespace Pavo::Image {

bool WritePng(EncodeContext &) { return false; }

}  // namespace Pavo::Image
