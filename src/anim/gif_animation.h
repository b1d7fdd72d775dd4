// GifAnimation plays a GIF read through a host's ImageStream. Loading scans
// the stream once for the frame start times and the total length; no decoded
// frame is kept. Every frame request reads the stream again, forward from the
// reader's position or from the start for an earlier frame. The frames it
// passes over are composed in one canvas that the object owns; the canvas is
// then copied into the host's buffer once and the requested frame drawn over
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "anim/base_animation.h"
#include "anim/time_list.h"
#include "pvimage.h"

struct GifFileType;  // giflib's reader; only the .cpp files see its fields

namespace Pavo::Animation {

// Neither side of the logical screen may exceed this for anything to be
// drawn; it bounds the canvas at 64 MiB.
constexpr int32_t kMaxScreenDimension = PV_MAX_GIF_SCREEN;

class GifAnimation : public BaseAnimation {
public:
    GifAnimation() = default;

    // The virtual functions: BaseAnimation's eleven in its order, then the
    // class's own seven. Their set and their order are fixed, and the class
    // calls its own on itself virtually, so they stay virtual although
    // nothing overrides them. An option added later goes beside them, as a
    // plain member, not among them.
    ~GifAnimation() override;
    bool Load(ImageStream *stream, bool loop) override;
    bool Close() override;
    bool GetAnimSize(int32_t *width, int32_t *height) override;
    int32_t GetAnimFrameCount() override;
    uint32_t GetAnimLength() override;
    bool GetAnimKeyFrameTime(uint32_t *times, int32_t first, int32_t count) override;
    bool UpdateAnim(uint32_t time, uint8_t *buffer, int32_t pitch) override;
    void SetAnimLoop(bool loop) override;
    int32_t GetAnimCurrFrame() override;
    bool SetAnimCurrFrame(int32_t frame, uint8_t *buffer, int32_t pitch) override;

    // The load scan: counts the images and sums the delays.
    virtual bool BuildTimeline();
    // Reads the image whose descriptor was just announced and, when `buffer`
    // is not null and `pitch` is positive, composes it into `buffer`.
    virtual bool ReadImage(uint8_t *buffer, int32_t pitch);
    // Reads one extension; a Graphic Control delay is stored through `delay`
    // when it is not null.
    virtual bool ReadExtension(uint32_t *delay);
    virtual int32_t FrameAtTime(uint32_t time);
    // Reads records up to and including the next image, drawing it.
    virtual bool DecodeNextFrame(uint8_t *buffer, int32_t pitch);
    virtual uint32_t WrapTime(uint32_t time);
    // Makes the canvas the base for the next frame once an image is complete.
    virtual bool UpdateCanvas();

private:
    // Whether a frame request may draw into `buffer` with `pitch`: the canvas
    // is copied to and from it as one block, so only a pitch of exactly
    // 4 x logical width is safe. A null buffer or a pitch that is not positive
    // means decoding without drawing and always fits.
    bool BufferFits(const uint8_t *buffer, int32_t pitch) const;
    // Runs Close and gives false: how every failed record read ends.
    bool CloseAndFail();
    // Closes the reader, if any, and opens a new one at the stream's start.
    bool Reopen();
    // Reads the next `frames` frames on the way to a requested one, composing
    // them in the canvas (with `buffer` as scratch) instead of in `buffer`.
    bool PassOver(int32_t frames, uint8_t *buffer, int32_t pitch);
    void ReleaseReader();
    // What each of the 256 indices draws for the image just read: worked out
    // once per image from its colour table and the transparent index.
    struct IndexTable;
    void FillIndexTable(IndexTable &table) const;
    // Draws the indices of one row of the image just read into `buffer`;
    // false at the first index outside the colour table.
    bool DrawRow(const uint8_t *row, const IndexTable &table, int32_t y, uint8_t *buffer, int32_t pitch) const;
    // Whether DrawRow would draw the whole row: no index stops it.
    bool RowDraws(const uint8_t *row, const IndexTable &table) const;

    ImageStream *stream_ = nullptr;  // the host's; not owned
    GifFileType *reader_ = nullptr;  // owned; released with DGifCloseFile
    bool loop_ = false;
    bool transparentEnabled_ = false;  // from the last Graphic Control Extension read
    int32_t transparentIndex_ = -1;
    int32_t currentFrame_ = -1;  // frame composed by the last completed request
    uint32_t totalLength_ = 0;   // hundredths of a second
    TimeList keyFrameTimes_;     // start time of each image, in stream order
    // The buffer of the image being completed. The host lends a buffer only
    // for the call that passes it, so this is cleared as soon as the canvas
    // has been taken from it.
    uint8_t *lastOutput_ = nullptr;
    std::unique_ptr<uint8_t[]> canvas_;  // canvasSize_ bytes, pitch 4 x screen width
    int32_t pitch_ = 0;                  // pitch given with the last ReadImage
    uint8_t disposal_ = 0;               // from the last Graphic Control Extension read
    // The disposal in force when the first pass starts (the last one the load
    // scan read). Every pass starts from it again, so that a first image
    // without a control block of its own looks the same in every pass.
    uint8_t firstPassDisposal_ = 0;
    // Set while a request reads the frames before the one it asks for.
    bool passingOver_ = false;
    // Set by a rewind: the canvas counts as transparent black whatever it
    // holds, and is cleared when it is next written, so that a rewind to
    // frame 0 costs no more than a step.
    bool clearPending_ = false;
    uint64_t canvasSize_ = 0;  // screen width x height x 4
    bool loaded_ = false;      // Load succeeded: the screen and timeline are known
    int32_t screenWidth_ = 0;  // logical screen, as read by Load
    int32_t screenHeight_ = 0;
};

}  // namespace Pavo::Animation
