// Refuses to write over an input unless the host's force option is given
// (the tool's --force). Files are compared by what they are, not by name,
// so "a.png", "./a.png" and a hard link to it are one file.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform.h"

namespace pvhost {

class InputGuard {
public:
    // `forceOption` is how the host names the option that allows the
    // write, for the message that suggests it; "" for a host that has none.
    InputGuard(bool force, std::string forceOption) : force_(force), forceOption_(std::move(forceOption)) {}

    // Remembers an input; standard input and files that do not exist are
    // no file an output could be.
    void addInput(const std::string &path);
    // Throws HostError when `output` is one of the inputs.
    void checkOutput(const std::string &output) const;

private:
    bool force_;
    std::string forceOption_;
    std::map<platform::FileIdentity, std::string> inputs_;
};

}  // namespace pvhost
