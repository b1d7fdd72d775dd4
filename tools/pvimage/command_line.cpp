#include "command_line.h"

#include "errors.h"

namespace pvtool {
using namespace pvhost;

namespace {

constexpr size_t kHelpWidth = 79;

}  // namespace

std::string OptionName(const OptionSpec &option) { return std::string("--") + option.name; }

CLI::Option *AddValue(CLI::App &app, const std::string &name, std::string &into) {
    return app.add_option(name, into)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option *AddValue(CLI::App &app, const OptionSpec &option, std::string &into) {
    return AddValue(app, OptionName(option), into);
}

CLI::Option *AddList(CLI::App &app, const std::string &name, std::vector<std::string> &into) {
    // One value per occurrence, so that "--uv 0,0,4,4 in out" leaves the paths alone.
    return app.add_option(name, into)->allow_extra_args(false)->take_all();
}

CLI::Option *AddList(CLI::App &app, const OptionSpec &option, std::vector<std::string> &into) {
    return AddList(app, OptionName(option), into);
}

CLI::Option *AddFlag(CLI::App &app, const std::string &name, bool &into) { return app.add_flag(name, into); }

CLI::Option *AddFlag(CLI::App &app, const OptionSpec &option, bool &into) {
    return AddFlag(app, OptionName(option), into);
}

void AddPaths(CLI::App &app, Args &into) { app.add_option("paths", into); }

bool ParseCommandLine(CLI::App &app, const Args &args) {
    // Unknown options are left over rather than refused, so that the message
    // can name them; CLI11 also leaves over the "--" that ended the options.
    app.allow_extras();
    // Options start with '-' on every platform. CLI11 would also take "/name"
    // as an option on Windows, where "/data/in" is a path from the drive's
    // root (and what Wine passes for every Unix path).
    app.allow_windows_style_options(false);
    Args reversed(args.rbegin(), args.rend());  // CLI11 takes its arguments last first
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp &) {
        return false;
    } catch (const CLI::ArgumentMismatch &error) {
        // "--at: 1 required TEXT missing": the option's name comes first.
        const std::string what = error.what();
        throw UsageError("option " + what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError &error) {
        throw UsageError(LowerFirst(error.what()));
    }
    for (const std::string &extra : app.remaining()) {
        if (extra == "--") continue;
        if (extra.size() > 1 && extra[0] == '-') throw UsageError("unknown option " + extra.substr(0, extra.find('=')));
        throw UsageError("unexpected argument '" + extra + "'");
    }
    return true;
}

std::string HelpLines(const std::string &left, const std::string &help, size_t column) {
    std::string text = left;
    // A name too long for its column gets a line of its own.
    if (text.size() + 1 > column) {
        text += "\n" + std::string(column, ' ');
    } else {
        text += std::string(column - text.size(), ' ');
    }
    size_t used = column;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find(' ', start);
        if (end == std::string::npos) end = help.size();
        const std::string word = help.substr(start, end - start);
        if (used > column && used + 1 + word.size() > kHelpWidth) {
            text += "\n" + std::string(column, ' ');
            used = column;
        }
        if (used > column) {
            text += ' ';
            ++used;
        }
        text += word;
        used += word.size();
        start = end + 1;
    }
    return text + "\n";
}

std::string HelpLines(const OptionSpec &option, size_t column) {
    const std::string value = option.metavar[0] != '\0' ? std::string(" ") + option.metavar : "";
    return HelpLines("  " + OptionName(option) + value, OptionHelp(option), column);
}

std::vector<std::string> SplitList(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace pvtool
