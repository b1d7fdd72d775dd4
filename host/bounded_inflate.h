// zlib data inflated with a bound on what it may give, for the compressed
// blocks inside PNG chunks: a few bytes of deflate can claim gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvhost {

enum class InflateResult { Done, TooLarge, Damaged };

// Inflates the zlib stream of `size` bytes into `out`, refusing more than
// `limit` bytes of output (TooLarge) and a stream that is damaged or ends
// early (Damaged); `out` is emptied on refusal. Grows `out` as the output
// arrives, never past the limit.
InflateResult InflateBounded(const uint8_t *data, size_t size, size_t limit, std::vector<uint8_t> &out);

}  // namespace pvhost
