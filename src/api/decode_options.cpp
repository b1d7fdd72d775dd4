/*
 * Translates between the host's options record and the checked FrameOptions: reading validates
 * size, trailing bytes and values in that order, while writing fills a record without checking the
 * scale.
 */
#include "api/decode_options.h"

namespace Pavo::Image {

bool ReadFrameOptions(const DecodeOptions &record, FrameOptions &options) {
    const uint32_t size = record.structSize;
    // Tested first because the size bounds the byte loop below: a claim of 256 can pass, 260 is
    // refused before any trailing byte is read.
    if (size < sizeof record || size > kMaxOptionsRecordSize || size % 4 != 0) return false;
    // A newer host's fields ask for something this library cannot give
    // unless they are 0.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    for (uint32_t i = sizeof record; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    switch (record.scaleDenominator) {
        case 1:
        case 2:
        case 4:
        case 8:
            break;
        default:
            return false;
    }
    if (record.dct != PV_DCT_FAST && record.dct != PV_DCT_ACCURATE) return false;
    // Stored only after every check, so a refused record leaves the caller's options unchanged.
    options.scaleDenominator = record.scaleDenominator;
    options.accurateDct = record.dct == PV_DCT_ACCURATE;
    return true;
}

DecodeOptions OptionsRecord(const FrameOptions &options) {
    DecodeOptions record{};
    record.structSize = sizeof record;
    record.scaleDenominator = options.scaleDenominator;
    record.dct = options.accurateDct ? PV_DCT_ACCURATE : PV_DCT_FAST;
    return record;
}

}  // namespace Pavo::Image
