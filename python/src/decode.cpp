// Opening inputs, their information, and decoding frames into numpy arrays.
#include <cstring>

#include "diagnosis.h"
#include "errors.h"
#include "image_facts.h"
#include "picture_transform.h"
#include "pixels.h"
#include "shaped_decode.h"
#include "source.h"

namespace pvpython {
namespace {

// Positions in the library's streams are 32-bit.
constexpr size_t kMaxBufferBytes = INT32_MAX;

std::unique_ptr<Source> OpenPath(const py::bytes &path) {
    InputOrigin origin;
    origin.path = pvhost::PathAsFile(path);
    return std::make_unique<Source>(std::move(origin));
}

// What a container's rectangle frame becomes under `settings`, copied into
// `out` or a new array: the host's own frame view, as the tool converts it.
py::array_t<uint8_t> DecodeRectangle(pvhost::ImageSource &image, int32_t frame, int orientation, bool rgba,
                                     const py::object &out, const pvhost::OutputSettings &settings) {
    pvhost::Picture storage;
    pvhost::PictureView view;
    {
        const py::gil_scoped_release release;
        pvhost::PrepareDecode(image, orientation, settings);  // the DCT: rectangles take no scale
        view = pvhost::ShapedFrame(image, frame, orientation, settings, storage);
    }
    py::array_t<uint8_t> array = FrameArray(out, view.width, view.height);
    uint8_t *pixels = array.mutable_data();
    {
        const py::gil_scoped_release release;
        const size_t row = static_cast<size_t>(view.width) * 4;
        for (int32_t y = 0; y < view.height; ++y) CopyPixels(view.row(y), pixels + y * row, view.width, rgba);
    }
    return array;
}

std::unique_ptr<Source> OpenBuffer(const py::object &buffer, const std::string &name) {
    InputOrigin origin;
    origin.name = name;
    origin.held = std::make_shared<HeldBuffer>(buffer);
    if (origin.held->size() > kMaxBufferBytes)
        throw pvhost::CannotRead(name, "more than 2 GiB", pvhost::ErrorKind::Limit);
    return std::make_unique<Source>(std::move(origin));
}

// Each frame's (start, delay) in hundredths: (0, 0) alone for a still image.
py::list FrameTimes(Source &source) {
    py::list times;
    const pvhost::ImageSource &image = source.image();
    for (int32_t i = 0; i < image.frameCount(); ++i) times.append(py::make_tuple(image.startTime(i), image.delay(i)));
    return times;
}

}  // namespace

HeldBuffer::HeldBuffer(const py::object &object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
}

HeldBuffer::~HeldBuffer() { PyBuffer_Release(&view_); }

pvhost::InputBytes InputOrigin::open() const {
    if (held) return pvhost::InputBytes(name, held->data(), held->size());
    return pvhost::InputBytes(path);
}

py::array_t<uint8_t> FrameArray(const py::object &out, int32_t width, int32_t height) {
    const std::vector<py::ssize_t> shape{height, width, 4};
    if (out.is_none()) return py::array_t<uint8_t>(shape);
    auto array = py::reinterpret_borrow<py::array>(out);
    const bool fits = py::isinstance<py::array_t<uint8_t>>(out) && array.ndim() == 3 && array.shape(0) == height &&
                      array.shape(1) == width && array.shape(2) == 4 && (array.flags() & py::array::c_style) != 0 &&
                      array.writeable();
    if (!fits) throw py::value_error("out= is not a writable C-contiguous uint8 array of the frame's shape");
    return py::reinterpret_borrow<py::array_t<uint8_t>>(out);
}

Source::Source(InputOrigin origin) : origin_(std::move(origin)) {
    const py::gil_scoped_release release;
    image_ = std::make_unique<pvhost::ImageSource>(origin_.open());
    image_->facts();  // bounded reads of the header, done here without the GIL
}

py::array_t<uint8_t> Source::decode(int32_t frame, bool rgba, const py::object &out,
                                    const pvhost::OutputSettings &settings) {
    image_->checkDecodable();  // before anything is allocated
    const int orientation = settings.autoOrient ? pvhost::OrientationOf(facts()) : 0;
    if (image_->isRectangleAnimation()) return DecodeRectangle(*image_, frame, orientation, rgba, out, settings);
    // At full scale, whatever scale PrepareDecode takes.
    int32_t width, height;
    const bool shaped =
        pvhost::ShapedSize(image_->reportedWidth(), image_->reportedHeight(), orientation, settings, width, height);
    py::array_t<uint8_t> array = FrameArray(out, width, height);
    uint8_t *pixels = array.mutable_data();
    {
        const py::gil_scoped_release release;
        pvhost::PrepareDecode(*image_, orientation, settings);
        if (!shaped) {
            // What the file leaves undrawn (a GIF's gaps, the rows a cut BMP
            // never delivers, pixels run-length data skips) keeps the buffer:
            // transparent black, as the tool gives it, never what the memory
            // or the caller's array held before.
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            std::memset(pixels, 0, count * 4);
            image_->decodeInto(frame, pixels, 4 * width);
            if (rgba) SwapRedBlue(pixels, count);
        } else {
            // At the scale PrepareDecode took; zeroed, for what is left undrawn.
            const DecodeContext &info = context();
            pvhost::Picture decoded(info.width, info.height);
            image_->decodeInto(frame, decoded.pixels.data(), decoded.pitch());
            pvhost::Picture storage;
            const pvhost::PictureView view =
                pvhost::ShapeTo(decoded.view(), orientation, settings, width, height, storage);
            // Shape's pictures are packed rows of the size worked out above.
            CopyPixels(view.pixels, pixels, static_cast<size_t>(view.width) * static_cast<size_t>(view.height), rgba);
        }
    }
    return array;
}

void DefineDecode(py::module_ &m) {
    py::class_<Source>(m, "Source", "An image opened for decoding (private: use pvimage.read and pvimage.info).")
        .def_static("open_path", &OpenPath, py::arg("path"))
        .def_static("open_buffer", &OpenBuffer, py::arg("buffer"), py::arg("name"))
        .def_property_readonly("name", [](Source &s) { return MessageText(s.image().name()); })
        .def_property_readonly("file_size", [](Source &s) { return s.facts().fileSize; })
        .def_property_readonly("width", [](Source &s) { return s.image().reportedWidth(); })
        .def_property_readonly("height", [](Source &s) { return s.image().reportedHeight(); })
        .def_property_readonly("has_alpha", [](Source &s) { return s.context().hasAlpha != 0; })
        .def_property_readonly("frame_count", [](Source &s) { return s.image().frameCount(); })
        .def_property_readonly("length", [](Source &s) { return s.image().length(); })
        .def_property_readonly("frame_times", &FrameTimes,
                               "Each frame's (start, delay) in hundredths, by the host's timeline.")
        .def(
            "check_frame",
            [](Source &s, const py::object &index) {
                return FrameIndex(index, s.image().name(), s.image().frameCount());
            },
            py::arg("index"), "The frame index, as an int, when the image has that frame; IndexError otherwise.")
        .def_property_readonly("facts", [](Source &s) { return FactValues(s.facts()); })
        .def(
            "check_truncation",
            [](Source &s, int32_t frame, bool strict) {
                return MessageText(CheckTruncation(s.facts(), s.image().name(), frame, strict));
            },
            py::arg("frame"), py::arg("strict"),
            "The tool's warning for frame `frame` when the file's end cuts it (\"\" when whole); with\n"
            "`strict`, DecodeError instead.")
        .def_property_readonly("container", [](Source &s) { return ContainerValues(s.context().qbxInfo); })
        .def_property_readonly(
            "not_decoded",
            [](Source &s) { return pvhost::WhySizeNotDecoded(s.facts(), s.context().width, s.context().height); })
        .def(
            "output_size",
            [](Source &s, const pvhost::OutputSettings &settings, int32_t frame) {
                const int orientation = settings.autoOrient ? pvhost::OrientationOf(s.facts()) : 0;
                int32_t frameWidth, frameHeight, width, height;
                s.image().frameSize(frame, frameWidth, frameHeight);
                pvhost::ShapedSize(frameWidth, frameHeight, orientation, settings, width, height);
                return py::make_tuple(width, height);
            },
            py::arg("settings"), py::arg("frame") = 0)
        .def("decode", &Source::decode, py::arg("frame"), py::arg("rgba"), py::arg("out") = py::none(),
             py::arg("settings") = pvhost::OutputSettings());
    m.def(
        "sniff",
        [](const py::bytes &head) {
            const std::string bytes = head;
            return pvhost::SniffFormat(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        },
        py::arg("head"), "The library's signature test on the first bytes: \"PNG\", ..., or \"unknown\".");
}

}  // namespace pvpython
