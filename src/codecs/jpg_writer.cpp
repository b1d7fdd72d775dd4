// Not written yet: the kind is refused.
#include "api/writers.h"

namespace Pavo::Image {

bool WriteJpeg(EncodeContext &) { return false; }

}  // namespace Pavo::Image
