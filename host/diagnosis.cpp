/*
 * Words the reasons and warnings about an image from its HeaderFacts alone, without reading the
 * file again. The functions look at the innermost image, so a container is explained by what it
 * holds. Tests run from the most specific cause to the most general, and the first match decides
 * the text. The truncation and size functions return an empty string when there is nothing to say.
 */
#include "diagnosis.h"

#include "pvimage.h"

namespace pvhost {
namespace {

std::string WithNote(const std::string &text, const HeaderFacts &facts) {
    return facts.note.empty() ? text : text + " (" + facts.note + ")";
}

std::string Size(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

std::string WhyHeaderRefused(const HeaderFacts &facts) {
    const HeaderFacts &image = facts.innermost();
    // innermost() gives back `facts` itself when nothing is embedded, so comparing addresses tells
    // the two cases apart.
    const std::string embedded = &image == &facts ? "" : "embedded ";
    if (image.format == "unknown" && !image.foreign.empty()) {
        return (embedded.empty() ? "" : "the embedded image is ") + image.foreign +
               ", which this library does not read";
    }
    // Tested before the size, so a very short embedded image gets this text and not "too short to
    // be an image".
    if (image.format == "unknown" && !embedded.empty()) return "the embedded image is not one this library recognises";
    if (image.format == "unknown" && image.fileSize < 8) {
        return "too short to be an image (" + std::to_string(image.fileSize) + " bytes)";
    }
    if (image.format == "unknown") return "not an image this library recognises";
    // A GIF header is read together with every frame's records, and a JPEG
    // header together with tables the host does not check: behind a header
    // the host finds sound, the data is what failed.
    if (image.sound && (image.format == "JPEG" || image.format == "GIF")) return "damaged or truncated data";
    return WithNote(embedded + image.format + " header refused: damaged or unsupported", image);
}

std::string WhyFrameFailed(const HeaderFacts &facts, int32_t frame, bool animated) {
    // A note names what the host saw; without one, the likely cause.
    const HeaderFacts &image = facts.innermost();
    const HeaderFacts::OutsideImage &outside = image.outside;
    // A negative number means no such frame was found. An earlier frame counts too, as GIF frames
    // build on the ones before: with frame 1 outside, a request for frame 3 names frame 1, while
    // one for frame 0 goes on to the general text.
    if (outside.frame >= 0 && outside.frame <= frame) {
        return "frame " + std::to_string(outside.frame) + " reaches outside the " +
               Size(static_cast<int32_t>(outside.screenWidth), static_cast<int32_t>(outside.screenHeight)) +
               " screen (its " + Size(static_cast<int32_t>(outside.width), static_cast<int32_t>(outside.height)) +
               " image at " + std::to_string(outside.left) + ", " + std::to_string(outside.top) + ")";
    }
    const std::string text =
        image.note.empty() ? "damaged or truncated data" : WithNote("damaged or unsupported data", image);
    return animated ? "frame " + std::to_string(frame) + ": " + text : text;
}

std::string TruncationNote(const HeaderFacts &facts, int32_t frame) {
    const HeaderFacts::Truncation &cut = facts.innermost().truncation;
    // Only the frame that the file's end cuts gets a note. The separate test for a negative number
    // keeps "nothing cut" from matching a negative `frame`.
    if (cut.frame < 0 || cut.frame != frame) return "";
    return "truncated: " + TruncationSummary(facts);
}

std::string TruncationWarning(const std::string &name, const HeaderFacts &facts, int32_t frame) {
    const std::string note = TruncationNote(facts, frame);
    return note.empty() ? note : name + ": " + note;
}

std::string TruncationSummary(const HeaderFacts &facts) {
    const HeaderFacts::Truncation &cut = facts.innermost().truncation;
    if (cut.frame < 0) return "";
    // Zero is a real count and reads "0 of 480 rows"; a negative one means the number of rows is
    // not known.
    if (cut.rows >= 0) return std::to_string(cut.rows) + " of " + std::to_string(cut.of) + " rows";
    // GIF rows are compressed: how many arrived, only decoding tells.
    return "frame " + std::to_string(cut.frame) + " ends early; the rows that arrived of its " +
           std::to_string(cut.of) + " are drawn";
}

std::string WhySizeNotDecoded(const HeaderFacts &facts, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return Size(width, height) + ": the image has no pixels";
    // Comes before the general limit so that a GIF is told its own. Sides exactly at a limit pass
    // both tests.
    if (facts.innermost().format == "GIF" && (width > PV_MAX_GIF_SCREEN || height > PV_MAX_GIF_SCREEN)) {
        return Size(width, height) + ": GIF screens above " + Size(PV_MAX_GIF_SCREEN, PV_MAX_GIF_SCREEN) +
               " are not decoded";
    }
    if (width > PV_MAX_DIMENSION || height > PV_MAX_DIMENSION) {
        return Size(width, height) + ": sides above " + std::to_string(PV_MAX_DIMENSION) + " are not decoded";
    }
    return "";
}

}  // namespace pvhost
