// Not written yet: the kind is refused.
#include "api/writers.h"

namespace Pavo::Image {

bool WriteBmp(EncodeContext &) { return false; }

}  // namespace Pavo::Image
