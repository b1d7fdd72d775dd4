// An image's timeline as the library's records give it: each frame's start
// and the length of one pass, in hundredths of a second (a container's
// delay unit counts the same). The rules a host needs of it (how long a
// frame shows, which frame is due at a time) are worked out here once, for
// the tool and the Python module alike.
#pragma once

#include <cstdint>

namespace pvhost {

struct Timeline {
    const uint32_t *starts = nullptr;  // `count` starts, from 0 up
    int32_t count = 0;                 // 0 for a still image, which is one frame of duration 0
    uint32_t length = 0;

    // The start of frame `index`; 0 for a frame the timeline does not hold.
    uint32_t start(int32_t index) const;
    // How long frame `index` shows: up to the next frame's start, and for
    // the last frame up to the end of the pass.
    uint32_t delay(int32_t index) const;
    // The frame due at `time`: the last one whose start has passed (a start
    // at `time` included). With `loop` a time at or past the length wraps
    // round; without it the last frame stays due.
    int32_t frameAt(uint32_t time, bool loop) const;
};

}  // namespace pvhost
