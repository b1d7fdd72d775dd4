// Decoded pictures in the library's layout: BGRA, top row first. A Picture
// owns its rows, 4 x width bytes apart; a PictureView looks at rows that
// something else owns, `pitch` bytes apart (a rectangle of a larger picture,
// say); a RowSink takes the rows of a picture being made, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvhost {

struct PictureView {
    const uint8_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;

    const uint8_t *row(int32_t y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    // True when any pixel is not fully opaque.
    bool hasTransparency() const {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *p = row(y);
            for (int32_t x = 0; x < width; ++x) {
                if (p[4 * x + 3] != 255) return true;
            }
        }
        return false;
    }
};

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    Picture() = default;
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {}
    int32_t pitch() const { return 4 * width; }
    uint8_t *at(int32_t x, int32_t y) { return row(y) + 4 * static_cast<size_t>(x); }
    uint8_t *row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch()); }
    PictureView view() const { return PictureView{pixels.data(), width, height, pitch()}; }
};

// Where a picture made row by row goes, top row first: each row's BGRA
// pixels are written at rowFor(y), then rowDone(y) says that they are there.
// A host puts rows straight into its own buffer this way (a numpy array,
// converting each while it is in the cache) instead of copying a whole
// picture afterwards.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Room for row y: 4 x the picture's width bytes.
    virtual uint8_t *rowFor(int32_t y) = 0;
    virtual void rowDone(int32_t y) = 0;
};

// A sink that fills a Picture of the size made.
class PictureSink final : public RowSink {
public:
    explicit PictureSink(Picture &picture) : picture_(picture) {}
    uint8_t *rowFor(int32_t y) override { return picture_.row(y); }
    void rowDone(int32_t) override {}

private:
    Picture &picture_;
};

}  // namespace pvhost
