#include "bounded_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace pvhost {

InflateResult InflateBounded(const uint8_t *data, size_t size, size_t limit, std::vector<uint8_t> &out) {
    out.clear();
    if (size > UINT_MAX) return InflateResult::TooLarge;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return InflateResult::Damaged;
    stream.next_in = const_cast<Bytef *>(data);  // zlib only reads its input
    stream.avail_in = static_cast<uInt>(size);
    InflateResult result = InflateResult::Damaged;
    constexpr size_t kStep = size_t{64} << 10;
    for (;;) {
        const size_t used = out.size();
        // One byte beyond the limit tells a stream that would pass it.
        const size_t room = std::min(kStep, limit + 1 - used);
        out.resize(used + room);
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + room - stream.avail_out);
        if (out.size() > limit) {
            result = InflateResult::TooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            result = InflateResult::Done;
            break;
        }
        if (status != Z_OK) break;  // damaged, or the input ended early (Z_BUF_ERROR)
    }
    inflateEnd(&stream);
    if (result != InflateResult::Done) out.clear();
    return result;
}

}  // namespace pvhost
