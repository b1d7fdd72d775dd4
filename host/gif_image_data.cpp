#include "gif_image_data.h"

#include <algorithm>

namespace pvhost::header_facts {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;  // codes 0 to 4095

// The bytes of the sub-blocks one after the other, until their terminator,
// the end of the file or of the budget.
class SubBlocks {
public:
    SubBlocks(Cursor &in, int &budget) : in_(in), budget_(budget) {}

    bool next(uint8_t &byte) {
        while (left_ == 0) {
            if (!nextBlock()) return false;
        }
        const int value = in_.next();
        if (value < 0) {
            ended_ = fileEnds_ = true;
            return false;
        }
        --left_;
        byte = static_cast<uint8_t>(value);
        return true;
    }

    // Steps over what is left, up to and including the terminator.
    void finish() {
        in_.skip(static_cast<uint64_t>(left_));
        left_ = 0;
        while (nextBlock()) {
            in_.skip(static_cast<uint64_t>(left_));
            left_ = 0;
        }
    }

    // A skip may have carried the cursor past the end.
    bool fileEnds() const { return fileEnds_ || in_.at() > in_.size(); }
    bool overBudget() const { return !ended_; }

private:
    bool nextBlock() {
        if (ended_ || budget_ <= 0) return false;
        --budget_;
        const int length = in_.next();
        if (length <= 0) {
            ended_ = true;
            fileEnds_ = length < 0;
            return false;
        }
        left_ = length;
        return true;
    }

    Cursor &in_;
    int &budget_;
    int left_ = 0;
    bool ended_ = false;
    bool fileEnds_ = false;
};

}  // namespace

GifDataReader::GifDataReader()
    : prefix_(kTableSize, 0), length_(kTableSize, 1), first_(kTableSize, 0), largest_(kTableSize, 0) {
    for (int code = 0; code < literalsFrom_; ++code) first_[code] = largest_[code] = static_cast<uint8_t>(code);
}

GifImageData GifDataReader::read(Cursor &in, uint64_t pixels, int &budget) {
    GifImageData data;
    const int codeSize = in.next();
    if (codeSize < 0) {
        data.fileEnds = true;
        return data;
    }
    SubBlocks bytes(in, budget);
    // giflib refuses a larger code size before it reads a code.
    bool wellFormed = codeSize <= 8;
    uint64_t produced = 0;
    if (wellFormed) {
        const int clear = 1 << codeSize, end = clear + 1;
        for (int code = literalsFrom_; code < clear; ++code) {
            length_[code] = 1;
            first_[code] = largest_[code] = static_cast<uint8_t>(code);
        }
        literalsFrom_ = std::max(literalsFrom_, clear);
        // giflib's counters: the code after the one just read, and the bits
        // of the next code. The table holds codes end + 1 to `top`.
        int runningCode = end + 1, runningBits = codeSize + 1, maxCode = 1 << runningBits;
        int top = end, lastCode = -1;
        uint32_t bits = 0;
        int bitCount = 0;
        while (produced < pixels) {
            while (bitCount < runningBits) {
                uint8_t byte = 0;
                if (!bytes.next(byte)) break;
                bits |= static_cast<uint32_t>(byte) << bitCount;
                bitCount += 8;
            }
            if (bitCount < runningBits) {
                wellFormed = false;  // the data stops before the image is whole
                break;
            }
            const int code = static_cast<int>(bits & ((1u << runningBits) - 1));
            bits >>= runningBits;
            bitCount -= runningBits;
            if (runningCode < kTableSize + 1 && ++runningCode > maxCode && runningBits < kMaxCodeBits) {
                maxCode <<= 1;
                ++runningBits;
            }
            if (code == clear) {
                runningCode = end + 1;
                runningBits = codeSize + 1;
                maxCode = 1 << runningBits;
                top = end;
                lastCode = -1;
                continue;
            }
            // The end code before the image is whole, or a code the table does
            // not hold yet: only the entry being made may be named before it
            // exists, and giflib draws anything else as garbage or fails.
            const int slot = runningCode - 2;  // the entry this code completes
            const bool known = code < clear || (code > end && code <= top);
            if (!known && (code != slot || lastCode < 0)) {
                wellFormed = false;
                break;
            }
            if (lastCode >= 0 && slot > top && slot < kTableSize) {
                // The last string and the first index of this one, which for
                // the entry being made is the last string's own first.
                const uint8_t next = known ? first_[code] : first_[lastCode];
                prefix_[slot] = lastCode;
                length_[slot] = length_[lastCode] + 1;
                first_[slot] = first_[lastCode];
                largest_[slot] = std::max(largest_[lastCode], next);
                top = slot;
                literalsFrom_ = std::min(literalsFrom_, slot);
            }
            lastCode = code;
            // Only the pixels the image has count: the string may run past them.
            int counted = code;
            while (length_[counted] > pixels - produced) counted = prefix_[counted];
            data.maxIndex = std::max(data.maxIndex, static_cast<int>(largest_[counted]));
            produced += length_[counted];
        }
    }
    bytes.finish();
    data.whole = wellFormed && produced >= pixels;
    data.fileEnds = bytes.fileEnds();
    data.overBudget = bytes.overBudget();
    return data;
}

}  // namespace pvhost::header_facts
