// pvimage: a command-line host of the library, built only on its exports.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "messages.h"
#include "platform.h"

namespace {

// Declared ahead of its definition because the references form a circle: the table below lists the
// help command, while that command's runner goes back to the table through FindCommand and
// PrintUsage.
extern const pvtool::Command kHelpCommand;

// The order here is the order in which PrintUsage lists the commands. A command that is missing
// from the table can neither be run nor looked up with help.
const pvtool::Command *const kCommands[] = {
    &pvtool::kInfoCommand,    &pvtool::kConvertCommand, &pvtool::kFramesCommand,
    &pvtool::kSheetCommand,   &pvtool::kWrapCommand,    &pvtool::kUnwrapCommand,
    &pvtool::kFormatsCommand, &pvtool::kVersionCommand, &kHelpCommand,
};

// Compares whole names, case included, so "Info" or "inf" does not find "info". Returns nullptr
// for an unknown name, and both callers turn that into an error with exit status 2.
const pvtool::Command *FindCommand(const std::string &name) {
    for (const pvtool::Command *command : kCommands) {
        if (name == command->name) return command;
    }
    return nullptr;
}

void PrintUsage(std::FILE *out) {
    std::fprintf(out,
                 "Usage: pvimage COMMAND [ARGS]...\n"
                 "Reads, converts and lays out BMP, JPEG, PNG, GIF and QBX images with the\n"
                 "pvImage library (pvimage COMMAND --help for the details of a command).\n"
                 "A FILE of - is standard input, or standard output where it is written.\n");
    if (pvhost::platform::ProgramExpandsWildcards()) {
        std::fprintf(out, "The tool expands the wildcards * and ? in the last name of an input.\n");
    }
    std::fprintf(out,
                 "\n"
                 "Commands:\n");
    // The name is padded to eight characters to line up the summaries; a longer name would push
    // its own summary to the right.
    for (const pvtool::Command *command : kCommands) std::fprintf(out, "  %-8s %s\n", command->name, command->summary);
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  -h, --help, /?  the commands and what they do (pvimage help COMMAND, or\n"
                 "                  pvimage COMMAND --help, for one command)\n"
                 "  --version       the tool's and the library's version\n"
                 "\n"
                 "Exit status:\n"
                 "  0 done, 1 a file failed, 2 a wrong command line; a signal ends the tool\n"
                 "  with 128 + its number, its temporary files removed.\n");
}

// "/?" is how Windows programs are asked for their help.
bool IsHelp(const std::string &arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

// Runs one command from parsing to exit status: 0 after printing help, the runner's own result, 2
// for a UsageError and 1 for the other exceptions caught here. Commands therefore report failure
// by throwing and need no printing of their own.
int RunCommand(const pvtool::Command &command, const pvtool::Args &args) {
    const std::string see = " (see pvimage " + std::string(command.name) + " --help)";
    try {
        CLI::App app(command.summary, std::string("pvimage ") + command.name);
        // Declaring only registers the options and returns the runner; the values exist once
        // ParseCommandLine has filled them, so run() must come last. The app has to stay alive
        // until then, because runners may ask its CLI::Option objects whether an option was given.
        const pvtool::Runner run = command.declare(app);
        // Alone after a command, "/?" asks for its help: no file has that
        // name on Windows.
        if ((args.size() == 1 && args[0] == "/?") || !pvtool::ParseCommandLine(app, args)) {
            std::fputs(command.usage().c_str(), stdout);
            return 0;
        }
        return run();
    } catch (const pvhost::UsageError &error) {
        pvtool::PrintError(error.what() + see);
        return 2;
    } catch (const pvhost::HostError &error) {
        pvtool::PrintError(error.what());
        // bad_alloc derives from std::exception, so its handler must stay ahead of the general one
        // below, which would otherwise take it and print its bare what() text.
        return 1;
    } catch (const std::bad_alloc &) {
        pvtool::PrintError(pvhost::kOutOfMemory);
        return 1;
    } catch (const std::exception &error) {
        pvtool::PrintError(pvhost::LowerFirst(error.what()));
        return 1;
    }
}

// `pvimage help [COMMAND]`: the tool's usage, or one command's.
pvtool::Runner DeclareHelp(CLI::App &app) {
    // Shared ownership keeps the list alive after this function returns: parsing fills it later,
    // and the runner's copy of the pointer reads it after that.
    auto names = std::make_shared<pvtool::Args>();
    pvtool::AddPaths(app, *names);
    return [names] {
        if (names->size() > 1) throw pvhost::UsageError("help takes one COMMAND at most");
        if (names->empty()) {
            PrintUsage(stdout);
            return 0;
        }
        const pvtool::Command *command = FindCommand(names->front());
        // Thrown from inside the runner, so RunCommand catches it and adds the hint to see the
        // help of "help" itself.
        if (command == nullptr) throw pvhost::UsageError("unknown command " + names->front());
        std::fputs(command->usage().c_str(), stdout);
        return 0;
    };
}

const pvtool::Command kHelpCommand = {"help", "print the tool's usage, or a command's",
                                      [] {
                                          return std::string(
                                              "Usage: pvimage help [COMMAND]\n"
                                              "Prints the list of commands, or with COMMAND what that command takes\n"
                                              "(the same as pvimage COMMAND --help).\n");
                                      },
                                      DeclareHelp};

}  // namespace

int main(int argc, char **argv) {
    pvhost::platform::UseBinaryStandardStreams();
    pvhost::platform::RemoveTemporariesOnSignals();
    const std::vector<std::string> args = pvhost::platform::CommandLineArguments(argc, argv);
    if (args.size() < 2 || IsHelp(args[1])) {
        // A missing command is a mistake, so the usage goes to stderr with status 2; help that was
        // asked for goes to stdout with status 0 and can be piped.
        PrintUsage(args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? 2 : 0;
    }
    if (args[1] == "--version") {
        std::fputs(pvtool::VersionText().c_str(), stdout);
        return 0;
    }
    if (const pvtool::Command *command = FindCommand(args[1])) {
        // Skips the program name and the command name. The size check above guarantees both, so
        // for "pvimage info a.png" the command receives just "a.png", and for "pvimage info" an
        // empty list.
        return RunCommand(*command, pvtool::Args(args.begin() + 2, args.end()));
    }
    // A lone "-" has size 1 and is reported as an unknown command, whereas "-x" is reported as an
    // unknown option.
    const bool option = args[1].size() > 1 && args[1][0] == '-';
    pvtool::PrintError((option ? "unknown option " : "unknown command ") + args[1] + " (see pvimage --help)");
    return 2;
}
