// A small command-line parser: positional arguments, flags and options with
// values ("--at 1.5" or "--at=1.5"), some of them repeatable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace pvtool {

using Args = std::vector<std::string>;

struct OptionName {
    const char *name;  // with the leading dashes
    bool takesValue;
};

class Options {
public:
    // Throws UsageError on an option that `known` does not list.
    Options(const Args &args, std::initializer_list<OptionName> known);

    const Args &positional() const { return positional_; }
    bool has(const std::string &name) const { return values_.count(name) != 0; }
    // The last value given for `name`, or `fallback`.
    std::string value(const std::string &name, const std::string &fallback = "") const;
    // Every value given for `name`, in command-line order.
    std::vector<std::string> values(const std::string &name) const;
    // The value as an integer in [low, high]; throws UsageError otherwise.
    int64_t integer(const std::string &name, int64_t fallback, int64_t low, int64_t high) const;

private:
    Args positional_;
    std::map<std::string, std::vector<std::string>> values_;
};

// Parses a decimal integer in [low, high]; `what` names it in the error.
int64_t ParseInteger(const std::string &text, int64_t low, int64_t high, const std::string &what);

// Splits "a,b,c" at the commas.
std::vector<std::string> SplitList(const std::string &text, char separator = ',');

}  // namespace pvtool
