// The one reading of numbers that the faces' options and keywords take:
// the whole text, in range, or a UsageError that names the option as the
// face spells it ("--quality", "quality"). The Python module hands its
// integers and floats over as their text, so both faces accept and refuse
// the same values in the same words.
#pragma once

#include <cstdint>
#include <string>

#include "option_table.h"

namespace pvhost {

// A decimal whole number, read by std::from_chars: digits, with a '-' before
// them only (a '+', spaces or anything after the digits is refused), whose
// value lies in [low, high]. False otherwise; `value` is then unchanged.
bool ReadWholeNumber(const std::string &text, int64_t low, int64_t high, int64_t &value);

// The same, throwing UsageError "NAME wants a whole number from LOW to
// HIGH, not 'TEXT'".
int64_t ParseWholeNumber(const std::string &text, int64_t low, int64_t high, const std::string &name);
// In `option`'s range.
int64_t ParseWholeNumber(const std::string &text, const OptionSpec &option, const std::string &name);

// A time in seconds as the hundredths the library's timelines count:
// truncated, since a frame is due once its start (a whole hundredth) has
// passed, with an allowance of a millionth of a hundredth so that a time
// written in decimals counts as written (0.29 s is 29 hundredths, though
// 0.29 x 100 is 28.999... in binary floating point). False for a time that
// is not finite, below 0, or past the 2^32 - 1 hundredths a timeline counts
// (42949672.95 s).
bool HundredthsOfSeconds(double seconds, uint32_t &hundredths);

// A time in seconds: a decimal number read by std::from_chars, with an
// optional fraction and exponent ("1.5", "0.149", "2e1"), no sign but a '-'
// (refused below 0), no spaces; as hundredths by HundredthsOfSeconds.
// Throws UsageError "NAME wants a time in seconds, not 'TEXT'".
uint32_t ParseSeconds(const std::string &text, const std::string &name);

}  // namespace pvhost
