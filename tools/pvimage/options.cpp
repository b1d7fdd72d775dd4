/*
 * Sorts raw arguments into positionals and a map from option name to the values given, and
 * converts text to range-checked integers and lists. The constructor does all the parsing, so the
 * lookups only read what it stored. A flag is stored as one empty value, which lets has() treat
 * flags and options with values alike. Bad input ends in a UsageError.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

#include "errors.h"

namespace pvtool {

Options::Options(const Args &args, std::initializer_list<OptionName> known) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" is too short to be an option and stays positional.
        if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
            positional_.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        // Without '=' the position is npos and substr takes the whole argument. Only the first '='
        // splits, so "--x=a=b" has the value "a=b".
        const std::string name = arg.substr(0, equals);
        const OptionName *option = nullptr;
        for (const OptionName &candidate : known) {
            if (name == candidate.name) option = &candidate;
        }
        if (option == nullptr) throw UsageError("unknown option " + name);
        if (!option->takesValue) {
            if (equals != std::string::npos) throw UsageError("option " + name + " takes no value");
            values_[name].push_back("");
        } else if (equals != std::string::npos) {
            values_[name].push_back(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // Consumes the next argument whatever it looks like, so a value may start with a dash.
            values_[name].push_back(args[++i]);
        } else {
            throw UsageError("option " + name + " needs a value");
        }
    }
}

std::string Options::value(const std::string &name, const std::string &fallback) const {
    const auto found = values_.find(name);
    // back() needs a non-empty list; the constructor creates an entry only together with a value.
    return found == values_.end() ? fallback : found->second.back();
}

std::vector<std::string> Options::values(const std::string &name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::vector<std::string>() : found->second;
}

int64_t Options::integer(const std::string &name, int64_t fallback, int64_t low, int64_t high) const {
    // The fallback is returned as it is, without the range check.
    return has(name) ? ParseInteger(value(name), low, high, name) : fallback;
}

int64_t ParseInteger(const std::string &text, int64_t low, int64_t high, const std::string &what) {
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: strtoll then stops at the terminating zero, just as after a
    // complete number.
    if (text.empty() || *end != '\0' || errno != 0 || number < low || number > high) {
        throw UsageError(what + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    }
    return number;
}

std::vector<std::string> SplitList(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos, and substr cuts the oversized length at the end of the
        // text. Empty parts are kept: "a,,b" gives three, and an empty text gives one empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace pvtool
