#include "report.h"

#include <cstdio>

namespace pvtool {
namespace {

std::string Quoted(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

Report &Report::set(const std::string &name, Report value) {
    names_.push_back(name);
    values_.push_back(std::move(value));
    return values_.back();
}

Report &Report::add(Report value) {
    values_.push_back(std::move(value));
    return values_.back();
}

std::string Report::json() const {
    switch (kind_) {
        case Kind::Number:
            return std::to_string(number_);
        case Kind::String:
            return Quoted(text_);
        case Kind::List:
        case Kind::Object:
            break;
    }
    const bool object = kind_ == Kind::Object;
    std::string out = object ? "{" : "[";
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i > 0) out += ", ";
        if (object) out += Quoted(names_[i]) + ": ";
        out += values_[i].json();
    }
    return out + (object ? "}" : "]");
}

bool Report::isFlat() const {
    if (isScalar()) return true;
    if (kind_ == Kind::Object) return false;
    for (const Report &item : values_) {
        if (!item.isScalar()) return false;
    }
    return true;
}

bool Report::isOneLineObject() const {
    if (kind_ != Kind::Object) return false;
    for (const Report &field : values_) {
        if (!field.isFlat()) return false;
    }
    return true;
}

std::string Report::flat() const {
    if (kind_ == Kind::Number) return std::to_string(number_);
    if (kind_ == Kind::String) return text_;
    std::string out;
    for (const Report &item : values_) out += (out.empty() ? "" : " ") + item.flat();
    return out;
}

std::string Report::text(int indent) const {
    if (isFlat()) return std::string(static_cast<size_t>(indent), ' ') + flat() + "\n";
    std::string out;
    for (size_t i = 0; i < values_.size(); ++i) {
        const Report &value = values_[i];
        const std::string pad(static_cast<size_t>(indent), ' ');
        if (kind_ == Kind::List && value.isOneLineObject()) {
            out += pad;
            for (size_t f = 0; f < value.values_.size(); ++f) {
                out += (f > 0 ? " " : "") + value.names_[f] + "=" + value.values_[f].flat();
            }
            out += "\n";
        } else if (kind_ == Kind::List) {
            out += value.text(indent);
        } else if (value.isFlat()) {
            out += pad + names_[i] + ": " + value.flat() + "\n";
        } else {
            out += pad + names_[i] + ":\n" + value.text(indent + 2);
        }
    }
    return out;
}

}  // namespace pvtool
