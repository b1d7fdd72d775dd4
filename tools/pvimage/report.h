// A small ordered tree of numbers, strings, lists and objects that `info`
// fills and then prints as JSON or as indented text for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvtool {

class Report {
public:
    static Report Object() { return Report(Kind::Object); }
    static Report List() { return Report(Kind::List); }
    // Implicit, so that numbers and strings read as values: set("width", 96).
    // cppcheck-suppress noExplicitConstructor
    Report(int64_t number) : kind_(Kind::Number), number_(number) {}  // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    Report(std::string text) : kind_(Kind::String), text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)

    // Objects: appends a field and returns it.
    Report &set(const std::string &name, Report value);
    // Lists: appends an item and returns it.
    Report &add(Report value);

    std::string json() const;
    // Scalars and lists of scalars on one line, nested lists and objects
    // on lines of their own.
    std::string text(int indent = 0) const;

private:
    enum class Kind { Number, String, List, Object };
    explicit Report(Kind kind) : kind_(kind) {}
    bool isScalar() const { return kind_ == Kind::Number || kind_ == Kind::String; }
    bool isFlat() const;           // a scalar, or a list of scalars
    bool isOneLineObject() const;  // an object of flat fields
    std::string flat() const;

    Kind kind_;
    int64_t number_ = 0;
    std::string text_;
    std::vector<std::string> names_;  // objects: one per value
    std::vector<Report> values_;
};

}  // namespace pvtool
