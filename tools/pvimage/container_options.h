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

// Their --help text, for joining onto a subcommand's usage.
#define PVTOOL_CONTAINER_HELP                                                    \
    "container options:\n"                                                       \
    "  --nine L,T,R,B    nine-grid margins in pixels\n"                          \
    "  --key HEX         four key bytes, eight hex digits (carried unchanged)\n" \
    "  --uv L,T,R,B      a rectangle of the image; repeat for a list\n"          \
    "  --user1 N         first host value, 0 to 65535\n"                         \
    "  --user2 N         second host value, 0 to 65535\n"                        \
    "  --delay N         frame delay that makes the rectangles an animation\n"   \
    "                    (1 to 65535; readers raise values below 100 to 100)\n"  \
    "  --chunk TAG:FILE  an opaque chunk: a tag of up to four characters and\n"  \
    "                    the file's bytes as its body; repeatable\n"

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
