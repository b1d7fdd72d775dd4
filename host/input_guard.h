// Refuses to write over an input unless --force is given. Files are compared
// by what they are, not by name, so "a.png", "./a.png" and a hard link to it
// are one file.
#pragma once

#include <map>
#include <string>

#include "platform.h"

namespace pvhost {

class InputGuard {
public:
    explicit InputGuard(bool force) : force_(force) {}

    // Remembers an input; standard input and files that do not exist are
    // no file an output could be.
    void addInput(const std::string &path);
    // Throws HostError when `output` is one of the inputs.
    void checkOutput(const std::string &output) const;

private:
    bool force_;
    std::map<platform::FileIdentity, std::string> inputs_;
};

}  // namespace pvhost
