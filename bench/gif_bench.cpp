// GIF playback: filled in with the animation.
#include "harness.h"

namespace pvbench {

void RegisterGif() {}

}  // namespace pvbench
