/*
 * Renders a JSON tree as text for people or as JSON, returning a string in both cases. Each
 * printer first asks IsFlat whether a value fits on one line and otherwise recurses into its
 * members. The text form also folds a list's simple objects into one line each.
 */
#include "report.h"

#include "display_text.h"

namespace pvtool {
using pvhost::ForDisplay;
namespace {

bool IsScalar(const Report &value) { return !value.is_structured(); }

// An empty list counts as flat, an empty object does not, which is why ReportJson has a case for
// "{}".
bool IsFlat(const Report &value) {
    if (IsScalar(value)) return true;
    if (value.is_object()) return false;
    for (const Report &item : value) {
        if (!IsScalar(item)) return false;
    }
    return true;
}

bool IsOneLineObject(const Report &value) {
    if (!value.is_object()) return false;
    for (const Report &field : value) {
        if (!IsFlat(field)) return false;
    }
    return true;
}

// Expects a flat value, so the recursion goes one level deep: [1, 2, 3] becomes "1 2 3". Strings
// are taken before dump(), which would put quotes around them and throw on invalid UTF-8.
std::string Flat(const Report &value) {
    if (value.is_string()) return ForDisplay(value.get<std::string>());
    if (IsScalar(value)) return value.dump();
    std::string out;
    for (const Report &item : value) out += (out.empty() ? "" : " ") + Flat(item);
    return out;
}

}  // namespace

std::string ReportText(const Report &report, int indent) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    if (IsFlat(report)) return pad + Flat(report) + "\n";
    std::string out;
    if (report.is_array()) {
        for (const Report &item : report) {
            // An item with deeper content has no name to stand under, so it is printed at the
            // list's own indent.
            if (!IsOneLineObject(item)) {
                out += ReportText(item, indent);
                continue;
            }
            std::string line;
            for (const auto &field : item.items())
                line += (line.empty() ? "" : " ") + field.key() + "=" + Flat(field.value());
            out += pad + line + "\n";
        }
        return out;
    }
    // Only objects get here: scalars and flat lists returned at the top, other lists just above.
    for (const auto &field : report.items()) {
        if (IsFlat(field.value()))
            out += pad + field.key() + ": " + Flat(field.value()) + "\n";
        else
            out += pad + field.key() + ":\n" + ReportText(field.value(), indent + 2);
    }
    return out;
}

std::string ReportJson(const Report &report, int indent) {
    const auto dump = [](const Report &value) {
        // The -1 keeps the value on one line. The replace handler matters because the default one
        // throws on invalid UTF-8.
        return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    if (IsFlat(report)) {
        if (IsScalar(report)) return dump(report);
        std::string out;
        for (const Report &item : report) out += (out.empty() ? "" : ", ") + dump(item);
        return "[" + out + "]";
    }
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    std::string out;
    if (report.is_array()) {
        // Each item brings the line break before it, so the last one leaves no trailing comma. The
        // closing bracket goes back to the indent of the line that opened the list.
        for (const Report &item : report) out += (out.empty() ? "\n" : ",\n") + pad + ReportJson(item, indent + 2);
        return "[" + out + "\n" + std::string(static_cast<size_t>(indent), ' ') + "]";
    }
    for (const auto &field : report.items()) {
        // The key goes through dump() as well, which quotes and escapes it.
        out += (out.empty() ? "\n" : ",\n") + pad + dump(field.key()) + ": " + ReportJson(field.value(), indent + 2);
    }
    return out.empty() ? "{}" : "{" + out + "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
}

}  // namespace pvtool
