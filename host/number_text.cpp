/*
 * Reads numbers with std::from_chars, which ignores the locale and reports errors without
 * throwing. The Parse functions add the UsageError around checks that return false, and results
 * are handed out only after every check has passed.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "errors.h"

namespace pvhost {

bool ReadWholeNumber(const std::string &text, int64_t low, int64_t high, int64_t &value) {
    const char *first = text.data(), *last = text.data() + text.size();
    int64_t read = 0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    // An empty text or a value beyond 64 bits sets ec; "12x" parses as 12 but stops short of last.
    // Both bounds are inclusive.
    if (result.ec != std::errc() || result.ptr != last || read < low || read > high) return false;
    value = read;
    return true;
}

int64_t ParseWholeNumber(const std::string &text, int64_t low, int64_t high, const std::string &name) {
    int64_t value = 0;
    if (!ReadWholeNumber(text, low, high, value)) {
        throw UsageError(name + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    }
    return value;
}

int64_t ParseWholeNumber(const std::string &text, const OptionSpec &option, const std::string &name) {
    return ParseWholeNumber(text, option.low, option.high, name);
}

bool HundredthsOfSeconds(double seconds, uint32_t &hundredths) {
    // from_chars accepts "inf" and "nan", so ParseSeconds relies on this to refuse them.
    if (!std::isfinite(seconds)) return false;
    // 0.149 s is 14.9 hundredths and becomes 14.
    const double due = std::floor(seconds * 100 + 1e-6);
    // Must precede the cast, which is undefined for a double outside the range of uint32_t. It
    // also catches a product that overflowed to infinity.
    if (!(due >= 0 && due <= UINT32_MAX)) return false;
    hundredths = static_cast<uint32_t>(due);
    return true;
}

uint32_t ParseSeconds(const std::string &text, const std::string &name) {
    const char *first = text.data(), *last = text.data() + text.size();
    double seconds = 0;
    const std::from_chars_result result = std::from_chars(first, last, seconds, std::chars_format::general);
    uint32_t hundredths = 0;
    if (result.ec != std::errc() || result.ptr != last || !HundredthsOfSeconds(seconds, hundredths)) {
        throw UsageError(name + " wants a time in seconds, not '" + text + "'");
    }
    return hundredths;
}

}  // namespace pvhost
