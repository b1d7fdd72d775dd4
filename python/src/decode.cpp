// Opening inputs, their information, and decoding frames into numpy arrays.
#include "diagnosis.h"
#include "errors.h"
#include "frame_output.h"
#include "image_facts.h"
#include "picture_transform.h"
#include "pixel_modes.h"
#include "shaped_decode.h"
#include "source.h"

namespace pvpython {
namespace {

// Positions in the library's streams are 32-bit.
constexpr size_t kMaxBufferBytes = INT32_MAX;

// With `playing` set, the result may hold header facts and an input stream but no image yet;
// without it, the image is open on return. The origin is moved along, so a held buffer gets no
// second owner on the way.
std::unique_ptr<Source> Opened(InputOrigin origin, bool playing) {
    if (playing) return Source::ForPlaying(std::move(origin));
    return std::make_unique<Source>(std::move(origin));
}

// `held` stays null here, which is what makes InputOrigin::open() go by the path.
std::unique_ptr<Source> OpenPath(const py::bytes &path, bool playing) {
    InputOrigin origin;
    origin.path = pvhost::PathAsFile(path);
    return Opened(std::move(origin), playing);
}

// What a container's rectangle frame becomes under `settings`, written into
// `output`: the host's own frame view, as the tool converts it.
void DecodeRectangle(pvhost::ImageSource &image, int32_t frame, int orientation, const pvhost::OutputSettings &settings,
                     FrameOutput &output) {
    // Comes before image.frame(), so that the settings are in place when the rectangle's pixels
    // are decoded.
    pvhost::PrepareDecode(image, orientation, settings);  // the DCT: rectangles take no scale
    int32_t width, height;
    image.fullFrameSize(frame, width, height);
    // The same two variables go in as the rectangle's own size and come out as the output's size.
    // The result is ignored because ShapeInto handles the shaped and the unshaped case alike.
    pvhost::ShapedSize(width, height, orientation, settings, width, height);
    pvhost::ShapeInto(image.frame(frame), orientation, settings, width, height, output);
}

std::unique_ptr<Source> OpenBuffer(const py::object &buffer, const std::string &name, bool playing) {
    InputOrigin origin;
    origin.name = name;
    origin.held = std::make_shared<HeldBuffer>(buffer);
    // INT32_MAX bytes (2,147,483,647) still pass and one more is refused. The buffer is already
    // held at this point; the throw drops `origin`, which releases it while the GIL is held.
    if (origin.held->size() > kMaxBufferBytes)
        throw pvhost::CannotRead(name, "more than 2 GiB", pvhost::ErrorKind::Limit);
    return Opened(std::move(origin), playing);
}

// Each frame's (start, delay) in hundredths: (0, 0) alone for a still image.
py::list FrameTimes(Source &source) {
    py::list times;
    // For a played animation the timeline points into the source's own list of starts, so it is
    // used up here, before anything could call played() again.
    const pvhost::Timeline timeline = source.timeline();
    for (int32_t i = 0; i < source.frameCount(); ++i)
        times.append(py::make_tuple(timeline.start(i), timeline.delay(i)));
    return times;
}

}  // namespace

// PyBUF_SIMPLE asks for one contiguous run of bytes, so an object that cannot give that fails here
// with its own Python exception. The destructor does not run after a throwing constructor, so a
// view that was never filled is not released.
HeldBuffer::HeldBuffer(const py::object &object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
}

// Needs the GIL, so the last shared_ptr to a held buffer must not be dropped inside a
// gil_scoped_release block.
HeldBuffer::~HeldBuffer() { PyBuffer_Release(&view_); }

// The stream is given a bare pointer and a length and takes no share in `held`, so the origin has
// to outlive every stream opened from a buffer.
pvhost::InputBytes InputOrigin::open() const {
    if (held) return pvhost::InputBytes(name, held->data(), held->size());
    return pvhost::InputBytes(path);
}

// If opening throws, `release` is unwound before the members, so the GIL is back by the time
// origin_ lets go of a held buffer.
Source::Source(InputOrigin origin) : origin_(std::move(origin)) {
    const py::gil_scoped_release release;
    image_ = std::make_unique<pvhost::ImageSource>(origin_.open());
    image_->facts();  // bounded reads of the header, done here without the GIL
}

// Sniffs the first bytes and takes one of two ways. Anything but a GIF becomes an open image, as
// in the public constructor. A GIF keeps just its header facts, name and input stream, with image_
// left null until image() is asked for it.
std::unique_ptr<Source> Source::ForPlaying(InputOrigin origin) {
    std::unique_ptr<Source> source(new Source());
    source->origin_ = std::move(origin);
    // Declared after `source`, so it is destroyed first: when a read below throws, the GIL is held
    // again before the source drops its buffer.
    const py::gil_scoped_release release;
    auto input = std::make_unique<pvhost::InputBytes>(source->origin_.open());
    uint8_t head[16];
    // A file shorter than 16 bytes gives a smaller `got`, and the sniffing is told that count, so
    // it does not look at unset bytes of `head`.
    const size_t got = input->readAt(0, head, sizeof head);
    if (pvhost::SniffFormat(head, got) != "GIF") {
        source->image_ = std::make_unique<pvhost::ImageSource>(std::move(*input));
        source->image_->facts();
        return source;
    }
    // Borrows `input` by reference, so it may be called only until `input` is moved into the
    // source below.
    const pvhost::ReadAt read = [&input](uint64_t offset, uint8_t *into, size_t count) {
        return input->readAt(offset, into, count);
    };
    source->facts_ = std::make_unique<pvhost::HeaderFacts>(pvhost::ReadHeaderFacts(read, input->size()));
    // Taken before the move on the next line, which leaves `input` null.
    source->input_name_ = input->name();
    source->input_ = std::move(input);
    return source;
}

// Opens the image on first need, with a stream of its own from origin_, and keeps it for later
// calls. Once it exists, width() and height() stop using the header facts and ask the image,
// unless played() has given a size.
pvhost::ImageSource &Source::image() {
    // Only a caller that wants more than the animation found gets here.
    if (!image_) image_ = std::make_unique<pvhost::ImageSource>(origin_.open());
    return *image_;
}

// Facts read by ForPlaying stay in use even after image() has opened the image; asking for them
// does not open it.
const pvhost::HeaderFacts &Source::facts() { return facts_ ? *facts_ : image().facts(); }

// Sources of the answer in order: what the animation reported through played(), then the header
// facts while no image is open, then the image.
int32_t Source::width() {
    if (played_) return played_->width;
    return facts_ && !image_ ? static_cast<int32_t>(facts_->width) : image().reportedWidth();
}

int32_t Source::height() {
    if (played_) return played_->height;
    return facts_ && !image_ ? static_cast<int32_t>(facts_->height) : image().reportedHeight();
}

// The library's GIF decoder raises no alpha flag; a GIF's transparency is in the facts.
bool Source::hasAlpha() { return played_ ? false : context().hasAlpha != 0; }

// Before played() this opens the image if need be. Afterwards an empty list of starts means a
// still image and counts as one frame, while three starts count as three.
int32_t Source::frameCount() {
    if (!played_) return image().frameCount();
    return played_->starts.empty() ? 1 : static_cast<int32_t>(played_->starts.size());
}

// The played timeline borrows the starts rather than copying them, so it is valid while this
// source lives and until the next played().
pvhost::Timeline Source::timeline() {
    if (!played_) return image().timeline();
    return {played_->starts.data(), static_cast<int32_t>(played_->starts.size()), played_->length};
}

// From here on the size, alpha, frame count and timeline come from these values, without opening
// an image; facts() is unaffected.
void Source::played(int32_t width, int32_t height, std::vector<uint32_t> starts, uint32_t length) {
    played_ = Played{width, height, std::move(starts), length};
}

// Null means the pixels stay as decoded: sRGB was not asked for, there is no profile, or the
// profile cannot be used, which also warns. Call it with the GIL held, since Warn() runs Python
// code and may throw.
std::unique_ptr<pvhost::SrgbConversion> Source::colourConversion(const pvhost::OutputSettings &settings) {
    const std::vector<uint8_t> &profile = facts().innermost().metadata.icc;
    if (settings.colour != pvhost::OutputColour::Srgb || profile.empty()) return nullptr;
    std::string why;
    std::unique_ptr<pvhost::SrgbConversion> conversion = pvhost::SrgbConversion::From(profile, why);
    if (!conversion) Warn(pvhost::UnconvertedWarning(name(), why));
    return conversion;
}

py::array_t<uint8_t> Source::decode(int32_t frame, const std::string &modeName, const py::object &out,
                                    const pvhost::OutputSettings &settings) {
    // Parsed first, so an unknown mode is refused before any work on the image.
    const PixelMode mode = PixelModeNamed(modeName);
    image_->checkDecodable();  // before anything is allocated
    const int orientation = settings.autoOrient ? pvhost::OrientationOf(facts()) : 0;
    int32_t width, height;
    image_->fullFrameSize(frame, width, height);
    // An empty rectangle of a container: its reason before any word on out=.
    if (width <= 0 || height <= 0) image_->frame(frame);
    // Overwrites the frame's size with the output's; `shaped` records whether a separate decoded
    // picture is needed below.
    const bool shaped = pvhost::ShapedSize(width, height, orientation, settings, width, height);
    // Set up while the GIL is still held, because `out` is a Python object.
    FrameOutput output(out, width, height, mode);
    const std::unique_ptr<pvhost::SrgbConversion> colour = colourConversion(settings);
    // Passes a bare pointer; `colour` keeps the conversion alive until the function returns, after
    // the last pixel is written.
    output.setColour(colour.get());
    {
        const py::gil_scoped_release release;
        if (image_->isRectangleAnimation()) {
            DecodeRectangle(*image_, frame, orientation, settings, output);
        } else if (!shaped) {
            pvhost::PrepareDecode(*image_, orientation, settings);
            // Decodes straight into the output's canvas. No shaping happened on this branch, so
            // `width` is still the decoded width, and a row takes 4 bytes a pixel: 640 pixels make
            // a pitch of 2560.
            image_->decodeInto(frame, output.canvas(), 4 * width);
            output.finishCanvas();
        } else {
            // At the scale PrepareDecode took; zeroed, for what is left undrawn.
            pvhost::PrepareDecode(*image_, orientation, settings);
            // Read after PrepareDecode, whose chosen scale sets the decoded size; `width` and
            // `height` already hold the output's size and would not fit this picture.
            const DecodeContext &info = context();
            pvhost::Picture decoded(info.width, info.height);
            image_->decodeInto(frame, decoded.pixels.data(), decoded.pitch());
            pvhost::ShapeInto(decoded.view(), orientation, settings, width, height, output);
        }
    }
    // Reached with the GIL held again, as handing out a Python array requires.
    return output.array();
}

void Warn(const std::string &text) {
    // Through the warnings module, which takes the text as Python shows it (a
    // file name's bytes that are no UTF-8 included); attributed to the caller
    // of the package's function.
    const py::object userWarning = py::reinterpret_borrow<py::object>(PyExc_UserWarning);
    // Compiled functions have no Python frame, so level 1 is the package function that called in
    // and level 2 is its caller.
    py::module_::import("warnings").attr("warn")(MessageText(text), userWarning, 2);
}

void DefineDecode(py::module_ &m) {
    py::class_<Source>(m, "Source", "An image opened for decoding (private: use pvimage.read and pvimage.info).")
        .def_static("open_path", &OpenPath, py::arg("path"), py::arg("playing") = false,
                    "With `playing` (for an Animation), a bare GIF is left to the animation to read.")
        .def_static("open_buffer", &OpenBuffer, py::arg("buffer"), py::arg("name"), py::arg("playing") = false)
        .def_property_readonly("name", [](Source &s) { return MessageText(s.name()); })
        .def_property_readonly("format", [](Source &s) { return s.facts().format; })
        .def_property_readonly("file_size", [](Source &s) { return s.facts().fileSize; })
        .def_property_readonly("width", &Source::width)
        .def_property_readonly("height", &Source::height)
        .def_property_readonly("has_alpha", &Source::hasAlpha)
        .def_property_readonly("frame_count", &Source::frameCount)
        .def_property_readonly("length", [](Source &s) { return s.timeline().length; })
        .def_property_readonly("frame_times", &FrameTimes,
                               "Each frame's (start, delay) in hundredths, by the host's timeline.")
        .def(
            "check_frame",
            [](Source &s, const py::object &index) { return FrameIndex(index, s.name(), s.frameCount()); },
            py::arg("index"), "The frame index, as an int, when the image has that frame; IndexError otherwise.")
        .def_property_readonly("facts", [](Source &s) { return FactValues(s.facts()); })
        .def(
            "check_truncation",
            [](Source &s, int32_t frame, bool strict) {
                // Judged from the header facts, so no frame is decoded for it.
                return MessageText(CheckTruncation(s.facts(), s.name(), frame, strict));
            },
            py::arg("frame"), py::arg("strict"),
            "The tool's warning for frame `frame` when the file's end cuts it (\"\" when whole); with\n"
            "`strict`, DecodeError instead.")
        .def_property_readonly("container",
                               [](Source &s) {
                                   // A bare GIF left to its animation is in no container.
                                   return s.leftToAnimation() ? py::none() : ContainerValues(s.context().qbxInfo);
                               })
        .def_property_readonly("not_decoded",
                               [](Source &s) { return pvhost::WhySizeNotDecoded(s.facts(), s.width(), s.height()); })
        .def(
            "output_size",
            [](Source &s, const pvhost::OutputSettings &settings, int32_t frame) {
                // Works out the size from the settings without decoding pixels, though a GIF left
                // to its animation has its image opened for it.
                const int orientation = settings.autoOrient ? pvhost::OrientationOf(s.facts()) : 0;
                int32_t frameWidth, frameHeight, width, height;
                s.image().frameSize(frame, frameWidth, frameHeight);
                pvhost::ShapedSize(frameWidth, frameHeight, orientation, settings, width, height);
                return py::make_tuple(width, height);
            },
            py::arg("settings"), py::arg("frame") = 0)
        .def("decode", &Source::decode, py::arg("frame"), py::arg("mode"), py::arg("out") = py::none(),
             py::arg("settings") = pvhost::OutputSettings());
    m.def(
        "check_mode",
        [](const py::object &mode) {
            // Checked by hand so that the message names the type: mode=3 gives "mode= is a str,
            // not int".
            if (!py::isinstance<py::str>(mode)) {
                throw py::type_error("mode= is a str, not " +
                                     std::string(py::str(py::type::handle_of(mode).attr("__name__"))));
            }
            // Called for its exception alone; the mode itself is dropped.
            PixelModeNamed(mode.cast<std::string>());
        },
        py::arg("mode"), "ValueError unless `mode` names a pixel mode of read() and open().");
    m.def(
        "sniff",
        [](const py::bytes &head) {
            // The copy keeps its length, so zero bytes within the head do not cut it short.
            const std::string bytes = head;
            return pvhost::SniffFormat(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        },
        py::arg("head"), "The library's signature test on the first bytes: \"PNG\", ..., or \"unknown\".");
}

}  // namespace pvpython
