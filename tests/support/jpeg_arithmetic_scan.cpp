#include "support/jpeg_arithmetic_scan.h"

#include "support/jpeg_builder.h"

namespace pvtest {
namespace {

// The probability estimation of the arithmetic coder, one row per state: the
// probability of the less probable symbol (Qe, in units of 1/0x10000), the
// next state after it and after the more probable one, and whether the less
// probable one swaps the two. The last row is the fixed estimate of one
// half that signs and refinement bits use.
struct Estimate {
    uint16_t qe;
    uint8_t nextLps;
    uint8_t nextMps;
    uint8_t swap;
};

constexpr Estimate kEstimates[] = {
    {0x5a1d, 1, 1, 1},     {0x2586, 14, 2, 0},    {0x1114, 16, 3, 0},    {0x080b, 18, 4, 0},    {0x03d8, 20, 5, 0},
    {0x01da, 23, 6, 0},    {0x00e5, 25, 7, 0},    {0x006f, 28, 8, 0},    {0x0036, 30, 9, 0},    {0x001a, 33, 10, 0},
    {0x000d, 35, 11, 0},   {0x0006, 9, 12, 0},    {0x0003, 10, 13, 0},   {0x0001, 12, 13, 0},   {0x5a7f, 15, 15, 1},
    {0x3f25, 36, 16, 0},   {0x2cf2, 38, 17, 0},   {0x207c, 39, 18, 0},   {0x17b9, 40, 19, 0},   {0x1182, 42, 20, 0},
    {0x0cef, 43, 21, 0},   {0x09a1, 45, 22, 0},   {0x072f, 46, 23, 0},   {0x055c, 48, 24, 0},   {0x0406, 49, 25, 0},
    {0x0303, 51, 26, 0},   {0x0240, 52, 27, 0},   {0x01b1, 54, 28, 0},   {0x0144, 56, 29, 0},   {0x00f5, 57, 30, 0},
    {0x00b7, 59, 31, 0},   {0x008a, 60, 32, 0},   {0x0068, 62, 33, 0},   {0x004e, 63, 34, 0},   {0x003b, 32, 35, 0},
    {0x002c, 33, 9, 0},    {0x5ae1, 37, 37, 1},   {0x484c, 64, 38, 0},   {0x3a0d, 65, 39, 0},   {0x2ef1, 67, 40, 0},
    {0x261f, 68, 41, 0},   {0x1f33, 69, 42, 0},   {0x19a8, 70, 43, 0},   {0x1518, 72, 44, 0},   {0x1177, 73, 45, 0},
    {0x0e74, 74, 46, 0},   {0x0bfb, 75, 47, 0},   {0x09f8, 77, 48, 0},   {0x0861, 78, 49, 0},   {0x0706, 79, 50, 0},
    {0x05cd, 48, 51, 0},   {0x04de, 50, 52, 0},   {0x040f, 50, 53, 0},   {0x0363, 51, 54, 0},   {0x02d4, 52, 55, 0},
    {0x025c, 53, 56, 0},   {0x01f8, 54, 57, 0},   {0x01a4, 55, 58, 0},   {0x0160, 56, 59, 0},   {0x0125, 57, 60, 0},
    {0x00f6, 58, 61, 0},   {0x00cb, 59, 62, 0},   {0x00ab, 61, 63, 0},   {0x008f, 61, 32, 0},   {0x5b12, 65, 65, 1},
    {0x4d04, 80, 66, 0},   {0x412c, 81, 67, 0},   {0x37d8, 82, 68, 0},   {0x2fe8, 83, 69, 0},   {0x293c, 84, 70, 0},
    {0x2379, 86, 71, 0},   {0x1edf, 87, 72, 0},   {0x1aa9, 87, 73, 0},   {0x174e, 72, 74, 0},   {0x1424, 72, 75, 0},
    {0x119c, 74, 76, 0},   {0x0f6b, 74, 77, 0},   {0x0d51, 75, 78, 0},   {0x0bb6, 77, 79, 0},   {0x0a40, 77, 48, 0},
    {0x5832, 80, 81, 1},   {0x4d1c, 88, 82, 0},   {0x438e, 89, 83, 0},   {0x3bdd, 90, 84, 0},   {0x34ee, 91, 85, 0},
    {0x2eae, 92, 86, 0},   {0x299a, 93, 87, 0},   {0x2516, 86, 71, 0},   {0x5570, 88, 89, 1},   {0x4ca9, 95, 90, 0},
    {0x44d9, 96, 91, 0},   {0x3e22, 97, 92, 0},   {0x3824, 99, 93, 0},   {0x32b4, 99, 94, 0},   {0x2e17, 93, 86, 0},
    {0x56a8, 95, 96, 1},   {0x4f46, 101, 97, 0},  {0x47e5, 102, 98, 0},  {0x41cf, 103, 99, 0},  {0x3c3d, 104, 100, 0},
    {0x375e, 99, 93, 0},   {0x5231, 105, 102, 0}, {0x4c0f, 106, 103, 0}, {0x4639, 107, 104, 0}, {0x415e, 103, 99, 0},
    {0x5627, 105, 106, 1}, {0x50e7, 108, 107, 0}, {0x4b85, 109, 103, 0}, {0x5597, 110, 109, 0}, {0x504f, 111, 107, 0},
    {0x5a10, 110, 111, 1}, {0x5522, 112, 109, 0}, {0x59eb, 112, 111, 1}, {0x5a1d, 113, 113, 0},
};

constexpr uint8_t kFixedHalf = 113;
constexpr uint8_t kMoreProbableIsOne = 0x80;

// The coder's registers and output as libjpeg's encoder keeps them: `c` the
// bottom of the interval with three spacer bits above the next byte, `a` its
// size; bytes of 0xFF and 0x00 are held back (`stackedFF`, `pendingZeros`)
// until a carry can no longer change them.
class Coder {
public:
    // A statistics bin holds the more probable symbol in its top bit and the
    // estimation state below.
    void Code(uint8_t &bin, int value) {
        const Estimate &estimate = kEstimates[bin & 0x7F];
        const int32_t qe = estimate.qe;
        a_ -= qe;
        if (value != (bin >> 7)) {
            if (a_ >= qe) {
                c_ += a_;
                a_ = qe;
            }
            bin = static_cast<uint8_t>((bin & kMoreProbableIsOne) ^ (estimate.swap << 7) ^ estimate.nextLps);
        } else {
            if (a_ >= 0x8000) return;
            if (a_ < qe) {
                c_ += a_;
                a_ = qe;
            }
            bin = static_cast<uint8_t>((bin & kMoreProbableIsOne) ^ estimate.nextMps);
        }
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0) {
                TakeByte(static_cast<int32_t>(c_ >> 19));
                c_ &= 0x7FFFF;
                ct_ += 8;
            }
        } while (a_ < 0x8000);
    }

    // Ends on the bottom of the interval: every bit of `c` goes out, and
    // only the zeros after the last one are left for the decoder to supply.
    std::vector<uint8_t> Finish() {
        c_ <<= ct_;
        if ((c_ & 0xF8000000) != 0) {
            Carry();
        } else {
            Flush();
        }
        const uint8_t last[] = {static_cast<uint8_t>(c_ >> 19), static_cast<uint8_t>(c_ >> 11),
                                static_cast<uint8_t>(c_ >> 3), static_cast<uint8_t>(c_ << 5)};
        size_t count = sizeof last;
        while (count > 0 && last[count - 1] == 0) --count;
        for (size_t i = 0; i < count; ++i) {
            if (last[i] == 0) {
                ++pendingZeros_;
                continue;
            }
            PutPendingZeros();
            Put(last[i]);
            if (last[i] == 0xFF) Put(0x00);
        }
        return out_;
    }

private:
    void Put(uint8_t byte) { out_.push_back(byte); }

    void PutPendingZeros() {
        for (; pendingZeros_ > 0; --pendingZeros_) Put(0x00);
    }

    // A carry out of `c` adds one to the held byte and turns the stacked
    // 0xFF bytes into zeros.
    void Carry() {
        if (buffer_ >= 0) {
            PutPendingZeros();
            Put(static_cast<uint8_t>(buffer_ + 1));
            if (buffer_ + 1 == 0xFF) Put(0x00);
        }
        pendingZeros_ += stackedFF_;
        stackedFF_ = 0;
    }

    // No carry can reach the held byte or the stacked 0xFF bytes any more.
    void Flush() {
        if (buffer_ == 0) {
            ++pendingZeros_;
        } else if (buffer_ > 0) {
            PutPendingZeros();
            Put(static_cast<uint8_t>(buffer_));
        }
        if (stackedFF_ > 0) {
            PutPendingZeros();
            for (; stackedFF_ > 0; --stackedFF_) {
                Put(0xFF);
                Put(0x00);
            }
        }
    }

    void TakeByte(int32_t byte) {
        if (byte > 0xFF) {
            Carry();
            buffer_ = byte & 0xFF;
        } else if (byte == 0xFF) {
            ++stackedFF_;
        } else {
            Flush();
            buffer_ = byte;
        }
    }

    int64_t c_ = 0;
    int64_t a_ = 0x10000;
    int ct_ = 11;
    int stackedFF_ = 0;
    int pendingZeros_ = 0;
    int32_t buffer_ = -1;  // none yet
    std::vector<uint8_t> out_;
};

// libjpeg's default conditioning: DC differences below 2^0 count as zero and
// above 2^1 as large; AC magnitudes use the low statistics up to coefficient 5.
constexpr int kDcLower = 0;
constexpr int kDcUpper = 1;
constexpr int kAcSplit = 5;

// Rounds towards zero, as libjpeg's encoder applies the point transform to
// AC coefficients.
int Shifted(int value, int bits) { return value >= 0 ? value >> bits : -((-value) >> bits); }

class ScanCoder {
public:
    explicit ScanCoder(const ArithmeticScanHeader &header) : header_(header) {}

    void Block(const ArithmeticBlock &block) {
        switch (header_.kind) {
            case ScanKind::Sequential:
                Dc(block.component, block.zigzag[0]);
                Ac(block, 1, 63, 0);
                break;
            case ScanKind::DcFirst:
                Dc(block.component, block.zigzag[0] >> header_.al);  // arithmetic shift, as libjpeg's
                break;
            case ScanKind::DcRefine:
                coder_.Code(fixed_, (block.zigzag[0] >> header_.al) & 1);
                break;
            case ScanKind::AcFirst:
                Ac(block, header_.ss, header_.se, header_.al);
                break;
            case ScanKind::AcRefine:
                AcRefine(block);
                break;
        }
    }

    std::vector<uint8_t> Finish() { return coder_.Finish(); }

private:
    // The magnitude of a nonzero value, `v` one less than it: a 1 on `first`
    // if it is above 1, then a 1 on the chain of bins from `chain` on for
    // each doubling (an AC coefficient spends its first doubling on `first`
    // again), a 0 where the doublings end, and the bits below the top one on
    // the bin 14 past that.
    void Magnitude(uint8_t *first, uint8_t *chain, bool doublesOnFirst, int v) {
        uint8_t *st = first;
        int m = 0;
        if (v != 0) {
            coder_.Code(*st, 1);
            m = 1;
            int v2 = v;
            bool chained = !doublesOnFirst;
            if (doublesOnFirst && (v2 >> 1) != 0) {
                v2 >>= 1;
                coder_.Code(*st, 1);
                m <<= 1;
                chained = true;
            }
            if (chained) {
                st = chain;
                while ((v2 >>= 1) != 0) {
                    coder_.Code(*st, 1);
                    m <<= 1;
                    ++st;
                }
            }
        }
        coder_.Code(*st, 0);
        st += 14;
        while ((m >>= 1) != 0) coder_.Code(*st, (m & v) != 0 ? 1 : 0);
    }

    void Dc(int component, int value) {
        uint8_t *st = dcStats_ + dcContext_[component];
        const int v = value - lastDc_[component];
        if (v == 0) {
            coder_.Code(*st, 0);
            dcContext_[component] = 0;
            return;
        }
        lastDc_[component] = value;
        coder_.Code(*st, 1);
        const int sign = v < 0 ? 1 : 0;
        coder_.Code(st[1], sign);
        const int magnitude = sign != 0 ? -v : v;
        // The category decides the next block's statistics: small or large, by sign.
        int category = 0;
        for (int rest = magnitude - 1; rest != 0; rest >>= 1) category = category == 0 ? 1 : category << 1;
        if (category < ((1 << kDcLower) >> 1)) {
            dcContext_[component] = 0;
        } else if (category > ((1 << kDcUpper) >> 1)) {
            dcContext_[component] = 12 + 4 * sign;
        } else {
            dcContext_[component] = 4 + 4 * sign;
        }
        Magnitude(st + 2 + sign, dcStats_ + 20, false, magnitude - 1);
    }

    // AC first (and the AC part of a sequential block): coefficients ss to
    // se after the point transform.
    void Ac(const ArithmeticBlock &block, int ss, int se, int al) {
        int end = se;
        while (end > 0 && Shifted(block.zigzag[static_cast<size_t>(end)], al) == 0) --end;
        int k = ss;
        for (; k <= end; ++k) {
            uint8_t *st = acStats_ + 3 * (k - 1);
            coder_.Code(*st, 0);
            int v = Shifted(block.zigzag[static_cast<size_t>(k)], al);
            while (v == 0) {
                coder_.Code(st[1], 0);
                st += 3;
                ++k;
                v = Shifted(block.zigzag[static_cast<size_t>(k)], al);
            }
            coder_.Code(st[1], 1);
            coder_.Code(fixed_, v < 0 ? 1 : 0);
            const int magnitude = v < 0 ? -v : v;
            Magnitude(st + 2, acStats_ + (k <= kAcSplit ? 189 : 217), true, magnitude - 1);
        }
        if (k <= se) coder_.Code(acStats_[3 * (k - 1)], 1);
    }

    void AcRefine(const ArithmeticBlock &block) {
        const auto value = [&block](int k, int bits) { return Shifted(block.zigzag[static_cast<size_t>(k)], bits); };
        int end = header_.se;
        while (end > 0 && value(end, header_.al) == 0) --end;
        int endBefore = end;
        while (endBefore > 0 && value(endBefore, header_.ah) == 0) --endBefore;
        int k = header_.ss;
        for (; k <= end; ++k) {
            uint8_t *st = acStats_ + 3 * (k - 1);
            if (k > endBefore) coder_.Code(*st, 0);
            for (;;) {
                const int v = value(k, header_.al);
                if (v != 0) {
                    const int magnitude = v < 0 ? -v : v;
                    if ((magnitude >> 1) != 0) {
                        coder_.Code(st[2], magnitude & 1);
                    } else {
                        coder_.Code(st[1], 1);
                        coder_.Code(fixed_, v < 0 ? 1 : 0);
                    }
                    break;
                }
                coder_.Code(st[1], 0);
                st += 3;
                ++k;
            }
        }
        if (k <= header_.se) coder_.Code(acStats_[3 * (k - 1)], 1);
    }

    ArithmeticScanHeader header_;
    Coder coder_;
    uint8_t dcStats_[64] = {};
    uint8_t acStats_[256] = {};
    uint8_t fixed_ = kFixedHalf;
    int lastDc_[4] = {};
    int dcContext_[4] = {};
};

}  // namespace

std::vector<uint8_t> ArithmeticScanData(const ArithmeticScanHeader &header,
                                        const std::vector<ArithmeticBlock> &blocks) {
    ScanCoder scan(header);
    for (const ArithmeticBlock &block : blocks) scan.Block(block);
    return scan.Finish();
}

std::vector<ArithmeticBlock> CostliestBlocks(const ArithmeticScanHeader &header, int mcus,
                                             const std::vector<int> &blocksPerComponent) {
    // The decoder takes a magnitude category of 2^15 as damage, so 2^14 is the
    // largest; a refinement scan pays most for coefficients that were zero.
    constexpr int16_t kLargest = 20000;
    const int16_t ac = header.kind == ScanKind::AcRefine ? int16_t{1} : kLargest;
    std::vector<ArithmeticBlock> blocks;
    std::vector<int> seen(blocksPerComponent.size(), 0);
    for (int mcu = 0; mcu < mcus; ++mcu) {
        for (size_t c = 0; c < blocksPerComponent.size(); ++c) {
            for (int b = 0; b < blocksPerComponent[c]; ++b) {
                ArithmeticBlock block;
                block.component = static_cast<int>(c);
                block.zigzag[0] = seen[c]++ % 2 == 0 ? static_cast<int16_t>(-kLargest) : int16_t{0};
                for (size_t k = 1; k < block.zigzag.size(); ++k) block.zigzag[k] = ac;
                blocks.push_back(block);
            }
        }
    }
    return blocks;
}

std::vector<uint8_t> CostliestArithmeticScan(const ArithmeticScanHeader &header, const std::vector<uint8_t> &ids,
                                             const std::vector<int> &blocksPerComponent) {
    constexpr int kTeachingMcus = 8;
    const std::vector<uint8_t> data =
        ArithmeticScanData(header, CostliestBlocks(header, kTeachingMcus, blocksPerComponent));
    return JpegScan(ids, header.ss, header.se, header.ah, header.al, data);
}

}  // namespace pvtest
