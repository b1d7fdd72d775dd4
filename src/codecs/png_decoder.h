// PNG decoder over libpng: every colour type, bit depth and interlacing comes
// out as 8-bit BGRA rows written straight into the host's buffer.
#pragma once

#include <png.h>

#include <cstdint>

#include "core/base_decoder.h"

namespace Pavo::Image {

class PngDecoder final : public BaseDecoder {
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    bool ReadInfo(DecodeContext &context) override;
    bool ReadFrame(DecodeContext &context) override;
    bool Close(DecodeContext &context) override;

private:
    // The functions that arm the recovery point; a libpng error makes them
    // return false.
    bool ReadHeader(ImageStream *stream);
    bool ReadImage(uint8_t *pixels, int32_t pitch);

    // Called only under an armed recovery point.
    void SetUpTransformations();
    void ReadPasses(uint8_t *pixels, int32_t pitch);

    void Release();

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    uint8_t hasAlpha_ = 0;  // 1 for grey with alpha and RGBA, whatever tRNS adds
    int32_t passes_ = 0;    // 1, or 7 for an Adam7 image
};

}  // namespace Pavo::Image
