// `pvimage version`: the versions the tool was built with.
#include "commands.h"
#include "pvimage_version.h"

namespace pvtool {

// Used by the version command and by main's --version, so both print the same two lines. Starting
// with a std::string makes each + a string concatenation.
std::string VersionText() {
    return std::string("pvimage ") + PVIMAGE_TOOL_VERSION + "\nlibrary: pvImage " + PVIMAGE_LIBRARY_VERSION + "\n";
}

namespace {

// The command adds no options to the app; the cast marks the parameter as deliberately unused.
Runner DeclareVersion(CLI::App &app) {
    static_cast<void>(app);
    return [] {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    };
}

}  // namespace

const Command kVersionCommand = {"version", "print the tool's and the library's version",
                                 [] {
                                     return std::string(
                                         "Usage: pvimage version\n"
                                         "Prints the version of the tool and of the pvImage library it was built\n"
                                         "with (also: pvimage --version).\n");
                                 },
                                 DeclareVersion};

}  // namespace pvtool
