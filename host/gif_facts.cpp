// The header facts of a GIF: the screen descriptor, the loop count, and a walk over its records.
#include <cstring>
#include <string>

#include "display_text.h"
#include "facts_reading.h"
#include "gif_image_data.h"
#include "pvimage.h"

namespace pvhost::header_facts {
namespace {

// GIF blocks and sub-blocks walked: enough for a GIF of a few hundred
// megabytes, read through a small buffer (its image data decoded, no pixel
// kept), so that no file costs more than one pass over its bytes.
constexpr int kMaxGifBlocks = 1 << 21;

// Skips the sub-blocks that start at the cursor; false when they run past
// the end of the file or past the walk's budget.
bool SkipGifSubBlocks(Cursor &in, int &budget) {
    for (; budget > 0; --budget) {
        const int length = in.next();
        if (length < 0) return false;
        if (length == 0) return true;
        in.skip(static_cast<uint64_t>(length));
    }
    return false;
}

// The loop count of a looping application extension, whose first sub-block
// (`block`, `length` bytes) names it; -1 for any other extension.
int LoopCount(Cursor &in, const uint8_t *block, int length) {
    if (length != 11 || (std::memcmp(block, "NETSCAPE2.0", 11) != 0 && std::memcmp(block, "ANIMEXTS1.0", 11) != 0)) {
        return -1;
    }
    uint8_t loop[4];
    if (!in.get(loop, sizeof loop) || loop[0] != 3 || loop[1] != 1) return -1;
    return static_cast<int>(Le16(loop + 2));
}

// Walks the records behind the screen descriptor as the library's load scan
// reads them: extensions and images up to the trailer, the first record it
// cannot read, or the first image it refuses.
void WalkGif(const Window &in, uint64_t at, uint32_t screenWidth, uint32_t screenHeight, uint32_t globalColours,
             HeaderFacts &facts) {
    Cursor cursor(in, at);
    GifDataReader imageData;
    int budget = kMaxGifBlocks;
    int32_t images = 0;
    // Transparency and disposal carry over to images without an extension of their own.
    bool transparentIndex = false;
    bool transparency = false;
    for (;;) {
        if (budget-- <= 0) {
            transparency = true;  // not walked to the end: it may be
            break;
        }
        const int introducer = cursor.next();
        if (introducer == 0x21) {
            const int label = cursor.next();
            const int length = cursor.next();
            uint8_t block[255];
            if (label < 0 || length < 0 || !cursor.get(block, static_cast<size_t>(length))) break;
            if (label == 0xF9 && length >= 4) {
                transparentIndex = (block[0] & 1) != 0;
                if (((block[0] >> 2) & 7) == 2) transparency = true;  // disposal to the background
            }
            if (label == 0xFF && images == 0 && !facts.fields.contains("loopCount")) {
                const int loops = LoopCount(cursor, block, length);
                if (loops >= 0) {
                    facts.fields["loopCount"] = loops;
                    facts.fields["loop"] = loops == 0   ? "forever"
                                           : loops == 1 ? "repeats once"
                                                        : "repeats " + std::to_string(loops) + " times";
                }
            }
            if (length > 0 && !SkipGifSubBlocks(cursor, budget)) break;
            continue;
        }
        if (introducer != 0x2C) break;  // the trailer, the end, or a record the library stops at
        // Left, top, width, height, then the packed byte of the local colour table.
        uint8_t d[9];
        const int32_t frame = images++;
        if (!cursor.get(d, sizeof d)) break;
        const uint32_t left = Le16(d), top = Le16(d + 2), width = Le16(d + 4), height = Le16(d + 6);
        if (screenWidth > PV_MAX_GIF_SCREEN || screenHeight > PV_MAX_GIF_SCREEN) break;
        if (left + width > screenWidth || top + height > screenHeight) {
            facts.outside = HeaderFacts::OutsideImage{frame, screenWidth, screenHeight, left, top, width, height};
            break;
        }
        const bool localTable = (d[8] & 0x80) != 0;
        const uint32_t colours = localTable ? 2u << (d[8] & 7) : globalColours;
        // Frame 0 is drawn on a transparent canvas.
        if (frame == 0 && (width < screenWidth || height < screenHeight)) transparency = true;
        if (transparentIndex) transparency = true;
        if (localTable) cursor.skip(uint64_t{3} * colours);
        const GifImageData data = imageData.read(cursor, uint64_t{width} * height, budget);
        // An index outside the colour table (or no table at all) stops the
        // drawing, and so does data that stops early: what is not drawn
        // stays transparent, or shows the frame before.
        if (!data.whole || data.maxIndex >= static_cast<int>(colours)) transparency = true;
        if (data.fileEnds) {
            // The file ends inside the image's data: its rows up to there are drawn.
            facts.truncation = HeaderFacts::Truncation{frame, -1, height};
            transparency = true;
            break;
        }
        if (data.overBudget) {
            transparency = true;  // not walked to the end: it may be
            break;
        }
    }
    if (images == 0) transparency = true;  // nothing is drawn at all
    facts.transparency = transparency;
}

}  // namespace

void ReadGif(const Window &in, HeaderFacts &facts) {
    // Signature and version, then the logical screen descriptor.
    uint8_t h[13];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the screen descriptor";
        return;
    }
    facts.width = Le16(h + 6);
    facts.height = Le16(h + 8);
    facts.fields["version"] = Printable(h + 3, 3);
    const bool globalTable = (h[10] & 0x80) != 0;
    const uint32_t colours = 2u << (h[10] & 7);
    facts.fields["globalColours"] = globalTable ? colours : 0;
    facts.sound = true;
    WalkGif(in, 13 + (globalTable ? 3 * colours : 0), Le16(h + 6), Le16(h + 8), globalTable ? colours : 0, facts);
    if (!facts.fields.contains("loopCount")) facts.fields["loop"] = "plays once (no loop extension)";
}

}  // namespace pvhost::header_facts
