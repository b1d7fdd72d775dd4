/*
 * Searches and appends under one lock, so two threads cannot both add the same line; readers get a
 * copy.
 */
#include "run_warnings.h"

#include <algorithm>

namespace pvhost {

void RunWarnings::once(const std::string &line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
}

std::vector<std::string> RunWarnings::lines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

}  // namespace pvhost
