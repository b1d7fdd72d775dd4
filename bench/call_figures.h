// The processor time and the allocator's high-water mark of one call, as the
// crafted-file programs print them: "RESULT | CPU ms | heap MiB".
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "peak_memory.h"

namespace pvbench {

struct CallFigures {
    bool ok = false;
    double ms = 0;
    double heapMiB = 0;  // beyond what was in use before the call
};

inline CallFigures MeasureCall(const std::function<bool()> &call) {
    ResetPeak();
    const int64_t before = BytesInUse();
    const std::clock_t start = std::clock();
    CallFigures figures;
    figures.ok = call();
    figures.ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    figures.heapMiB = static_cast<double>(PeakBytes() - before) / (1024.0 * 1024.0);
    return figures;
}

// One table cell; `msDigits` decimals for the milliseconds.
inline std::string FiguresCell(const CallFigures &figures, int msDigits) {
    char text[96];
    std::snprintf(text, sizeof text, "%s | %.*f | %.3f", figures.ok ? "1" : "0", msDigits, figures.ms, figures.heapMiB);
    return text;
}

}  // namespace pvbench
