/*
 * Looks up frame times in a table of starts that the caller keeps alive.
 */
#include "timeline.h"

namespace pvhost {

uint32_t Timeline::start(int32_t index) const {
    if (starts == nullptr || index < 0 || index >= count) return 0;
    return starts[index];
}

uint32_t Timeline::delay(int32_t index) const {
    const uint32_t end = index + 1 < count ? start(index + 1) : length;
    // Starts out of order give 0, where the unsigned difference would wrap to a huge delay.
    return end > start(index) ? end - start(index) : 0;
}

int32_t Timeline::frameAt(uint32_t time, bool loop) const {
    if (count <= 1 || length == 0) return 0;
    if (loop) time %= length;
    int32_t due = 0;
    while (due + 1 < count && start(due + 1) <= time) ++due;
    return due;
}

}  // namespace pvhost
