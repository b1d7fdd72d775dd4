// The container metadata options that `wrap` and `convert --qbx` share,
// gathered into a QbxInfo that owns its rectangle list and extra chunks.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "container_info.h"
#include "pvimage.h"

namespace pvtool {

// The container options as the command line gives them.
struct ContainerArgs {
    std::string nine, key, user1, user2, delay;
    std::vector<std::string> uv, chunks;
    std::vector<CLI::Option *> declared;

    void declare(CLI::App &app);
    // True when any container option was given.
    bool any() const;
    bool given(const std::string &name) const;
};

// Their --help lines, under "container options:".
std::string ContainerHelp();

class ContainerOptions {
public:
    // Reads the options; throws UsageError on a malformed value and
    // HostError when a --chunk file cannot be read.
    explicit ContainerOptions(const ContainerArgs &args);
    ContainerOptions(const ContainerOptions &) = delete;
    ContainerOptions &operator=(const ContainerOptions &) = delete;

    // True when any container option was given.
    bool any() const { return any_; }
    // The metadata; its pointers point into this object.
    const QbxInfo *info() const { return info_; }

private:
    bool any_ = false;
    pvhost::ContainerInfo container_;
    const QbxInfo *info_ = nullptr;
};

}  // namespace pvtool
