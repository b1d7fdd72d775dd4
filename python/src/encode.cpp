// Writing numpy arrays as PNG, JPEG or BMP through the host library's
// writer, at the tool's output settings: into a file (temporary name, then
// renamed) or into bytes.
#include <cstdlib>
#include <memory>
#include <new>

#include "binding.h"
#include "container_info.h"
#include "errors.h"
#include "exif.h"
#include "icc_profile.h"
#include "image_writer.h"
#include "large_memory.h"
#include "lost_alpha_warning.h"
#include "picture_transform.h"
#include "pixels.h"

namespace pvpython {
namespace {

// The picture as the writer takes it: the array's own rows when they are
// BGRA pixels side by side (its row stride is the pitch), else one packed
// copy made with the GIL released, in memory of its own (AllocatePicture).
class WriterInput {
public:
    WriterInput(const py::array &array, bool rgba) {
        if (!py::isinstance<py::array_t<uint8_t>>(array)) throw py::type_error("the array is not of dtype uint8");
        const py::ssize_t dims = array.ndim();
        const int32_t channels = dims == 2 ? 1 : dims == 3 ? static_cast<int32_t>(array.shape(2)) : 0;
        if (channels != 1 && channels != 3 && channels != 4) {
            throw py::value_error("the writer takes (H, W, 4), (H, W, 3) or (H, W) arrays");
        }
        if (array.shape(0) < 1 || array.shape(1) < 1 || array.shape(0) > PV_MAX_DIMENSION ||
            array.shape(1) > PV_MAX_DIMENSION) {
            throw py::value_error("the writer takes 1 to " + std::to_string(PV_MAX_DIMENSION) + " rows and columns");
        }
        from_ = StridedPixels{static_cast<const uint8_t *>(array.data()),
                              static_cast<int32_t>(array.shape(1)),
                              static_cast<int32_t>(array.shape(0)),
                              channels,
                              array.strides(0),
                              array.strides(1),
                              channels == 1 ? 0 : array.strides(2),
                              rgba};
        view_.width = from_.width;
        view_.height = from_.height;
        const bool direct = channels == 4 && !rgba && from_.channelStride == 1 && from_.pixelStride == 4 &&
                            from_.rowStride >= 4 * static_cast<ptrdiff_t>(from_.width) &&
                            from_.rowStride <= PV_MAX_PITCH;
        if (direct) {
            view_.pixels = from_.data;
            view_.pitch = static_cast<int32_t>(from_.rowStride);
        }
    }

    bool hasAlpha() const { return from_.channels == 4; }

    // The picture, packing it first when needed; call with the GIL released.
    const pvhost::PictureView &picture() {
        if (view_.pixels == nullptr) {
            packed_.reset(static_cast<uint8_t *>(
                AllocatePicture(static_cast<size_t>(from_.width) * static_cast<size_t>(from_.height) * 4, false)));
            if (!packed_) throw std::bad_alloc();
            PackBgra(from_, packed_.get());
            view_.pixels = packed_.get();
            view_.pitch = 4 * from_.width;
        }
        return view_;
    }

private:
    StridedPixels from_{};
    pvhost::PictureView view_;
    struct Free {
        void operator()(uint8_t *memory) const { std::free(memory); }
    };
    std::unique_ptr<uint8_t, Free> packed_;
};

// A block given as bytes (None: none), refused when it is larger than a
// block may be.
std::vector<uint8_t> BlockOf(const py::object &value, const char *name) {
    if (value.is_none()) return {};
    if (!py::isinstance<py::bytes>(value)) {
        throw py::type_error(std::string(name) + "= is bytes or None, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    const std::string bytes = value.cast<std::string>();
    if (bytes.size() > pvhost::kMaxMetadataBytes) {
        throw py::value_error(std::string(name) + "= holds " + std::to_string(bytes.size()) + " bytes, more than the " +
                              std::to_string(pvhost::kMaxMetadataBytes) + " a block may hold");
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The blocks write() was given, checked as the header facts check a file's:
// a damaged profile or an EXIF block without its TIFF header is refused.
pvhost::ImageMetadata MetadataOf(const py::object &icc, const py::object &exif, const py::object &xmp) {
    pvhost::ImageMetadata metadata;
    metadata.icc = BlockOf(icc, "icc_profile");
    if (!metadata.icc.empty()) {
        const pvhost::IccFacts facts = pvhost::ReadIccFacts(metadata.icc.data(), metadata.icc.size());
        if (!facts.sound()) throw py::value_error("icc_profile= is no sound ICC profile: " + facts.damage);
    }
    const std::vector<uint8_t> block = BlockOf(exif, "exif");
    metadata.exif = pvhost::ExifTiff(block.data(), block.size());
    if (!block.empty() && metadata.exif.empty()) {
        throw py::value_error(
            "exif= holds no TIFF header (\"II*\\0\" or \"MM\\0*\", after an optional \"Exif\\0\\0\")");
    }
    metadata.xmp = BlockOf(xmp, "xmp");
    return metadata;
}

// Each line as a Python warning of `category` (UserWarning by default),
// said at the caller of pvimage.write; a warning turned into an error
// raises.
void WarnInPython(const std::vector<std::string> &lines, PyObject *category = PyExc_UserWarning) {
    for (const std::string &line : lines) {
        if (PyErr_WarnEx(category, line.c_str(), 2) != 0) throw py::error_already_set();
    }
}

// Writes `array` as `format` (the encoder's kind) into `path`, or returns
// the bytes when `path` is None, resized and encoded as `settings` say, by
// the host's rules for the tool's output (WriteOutput), with the blocks
// given beside the pixels.
py::object Write(const py::array &array, int format, bool rgba, pvhost::ContainerInfo *container,
                 const pvhost::OutputSettings &settings, const py::object &path, const py::object &icc,
                 const py::object &exif, const py::object &xmp) {
    WriterInput input(array, rgba);
    const pvhost::ImageMetadata metadata = MetadataOf(icc, exif, xmp);
    std::vector<std::string> warnings;
    pvhost::RunWarnings runWarnings;
    pvhost::CarriedMetadata carried;
    carried.blocks = &metadata;
    carried.input = "the array";
    carried.decodedWidth = static_cast<int32_t>(array.shape(1));
    carried.decodedHeight = static_cast<int32_t>(array.shape(0));
    carried.warnings = &warnings;
    carried.runWarnings = &runWarnings;
    const QbxInfo *info = container != nullptr ? container->info() : nullptr;
    const auto kind = static_cast<pvhost::OutputFormat>(format);
    const bool toBytes = path.is_none();
    const std::string target = toBytes ? std::string() : pvhost::PathAsFile(path.cast<py::bytes>());
    std::vector<uint8_t> written;
    pvhost::LostAlphaWarning alpha;
    {
        const py::gil_scoped_release release;
        pvhost::Picture storage;
        const pvhost::PictureView picture = pvhost::Shape(input.picture(), 0, settings, storage);
        // Three channels or grey are opaque: nothing to look at.
        if (input.hasAlpha()) alpha.check(picture, kind, carried.input);
        if (toBytes) {
            written = pvhost::EncodeOutput(picture, kind, settings, info, "bytes", carried);
        } else {
            pvhost::WriteOutput(picture, kind, settings, info, target, carried);
        }
    }
    if (!alpha.text().empty()) {
        WarnInPython({alpha.text()}, py::module_::import("pvimage").attr("LostAlphaWarning").ptr());
    }
    WarnInPython(runWarnings.lines());
    WarnInPython(warnings);
    if (!toBytes) return py::none();
    return py::bytes(reinterpret_cast<const char *>(written.data()), written.size());
}

// (format, container) that a file name's extension names among the
// formats write() makes: the encoder's kind, and whether it ends in .qbx.
py::tuple TargetFor(const py::bytes &path) {
    pvhost::OutputTarget target{};
    try {
        target = pvhost::TargetFor(pvhost::PathAsFile(path), pvhost::kEncodedOutputFormats);
    } catch (const pvhost::HostError &error) {
        throw pvhost::UsageError(error.what());  // a wrong argument, not a failed write
    }
    return py::make_tuple(static_cast<int>(target.format), target.container);
}

}  // namespace

void DefineEncode(py::module_ &m) {
    m.attr("FORMAT_JPEG") = static_cast<int>(pvhost::OutputFormat::Jpeg);
    m.attr("FORMAT_PNG") = static_cast<int>(pvhost::OutputFormat::Png);
    m.attr("FORMAT_BMP") = static_cast<int>(pvhost::OutputFormat::Bmp);
    m.def("write", &Write, py::arg("array"), py::arg("format"), py::arg("rgba"), py::arg("container"),
          py::arg("settings"), py::arg("path") = py::none(), py::arg("icc_profile") = py::none(),
          py::arg("exif") = py::none(), py::arg("xmp") = py::none());
    m.def("target_for", &TargetFor, py::arg("path"));
}

}  // namespace pvpython
