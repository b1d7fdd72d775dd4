// Warnings said once per run however many files or workers meet them (BMP
// keeps no metadata, the library's PNG writer keeps none), said by the host
// when the run ends.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace pvhost {

class RunWarnings {
public:
    // Notes `line` unless it was noted before.
    void once(const std::string &line);
    // The lines noted, in the order first noted.
    std::vector<std::string> lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace pvhost
