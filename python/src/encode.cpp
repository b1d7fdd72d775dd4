// Writing numpy arrays as PNG, JPEG or BMP through the host library's
// writer, at the tool's output settings: into a file (temporary name, then
// renamed) or into bytes.
#include "binding.h"
#include "container_info.h"
#include "errors.h"
#include "image_writer.h"
#include "picture_transform.h"
#include "pixels.h"

namespace pvpython {
namespace {

// The picture as the writer takes it: the array's own rows when they are
// BGRA pixels side by side (its row stride is the pitch), else one packed
// copy made with the GIL released.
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

    // The picture, packing it first when needed; call with the GIL released.
    const pvhost::PictureView &picture() {
        if (view_.pixels == nullptr) {
            packed_.resize(static_cast<size_t>(from_.width) * static_cast<size_t>(from_.height) * 4);
            PackBgra(from_, packed_.data());
            view_.pixels = packed_.data();
            view_.pitch = 4 * from_.width;
        }
        return view_;
    }

private:
    StridedPixels from_{};
    pvhost::PictureView view_;
    std::vector<uint8_t> packed_;
};

// Writes `array` as `format` (the encoder's kind) into `path`, or returns
// the bytes when `path` is None, resized and encoded as `settings` say, by
// the host's rules for the tool's output (WriteOutput).
py::object Write(const py::array &array, int format, bool rgba, pvhost::ContainerInfo *container,
                 const pvhost::OutputSettings &settings, const py::object &path) {
    WriterInput input(array, rgba);
    const QbxInfo *info = container != nullptr ? container->info() : nullptr;
    const auto kind = static_cast<pvhost::OutputFormat>(format);
    const bool toBytes = path.is_none();
    const std::string target = toBytes ? std::string() : pvhost::PathAsFile(path.cast<py::bytes>());
    std::vector<uint8_t> written;
    {
        const py::gil_scoped_release release;
        pvhost::Picture storage;
        const pvhost::PictureView picture = pvhost::Shape(input.picture(), 0, settings, storage);
        if (toBytes) {
            written = pvhost::EncodeOutput(picture, kind, settings, info, "bytes");
        } else {
            pvhost::WriteOutput(picture, kind, settings, info, target);
        }
    }
    if (!toBytes) return py::none();
    return py::bytes(reinterpret_cast<const char *>(written.data()), written.size());
}

// (format, container) that a file name's extension names: the encoder's
// kind, and whether it ends in .qbx.
py::tuple TargetFor(const py::bytes &path) {
    pvhost::OutputTarget target{};
    try {
        target = pvhost::TargetFor(pvhost::PathAsFile(path));
    } catch (const pvhost::HostError &error) {
        throw pvhost::UsageError(error.what());  // a wrong argument, not a failed write
    }
    if (target.format == pvhost::OutputFormat::Raw) {
        throw pvhost::UsageError("cannot write " + pvhost::PathAsFile(path) +
                                 ": the module writes .png, .jpg and .bmp");
    }
    return py::make_tuple(static_cast<int>(target.format), target.container);
}

}  // namespace

void DefineEncode(py::module_ &m) {
    m.attr("FORMAT_JPEG") = static_cast<int>(pvhost::OutputFormat::Jpeg);
    m.attr("FORMAT_PNG") = static_cast<int>(pvhost::OutputFormat::Png);
    m.attr("FORMAT_BMP") = static_cast<int>(pvhost::OutputFormat::Bmp);
    m.def("write", &Write, py::arg("array"), py::arg("format"), py::arg("rgba"), py::arg("container"),
          py::arg("settings"), py::arg("path") = py::none());
    m.def("target_for", &TargetFor, py::arg("path"));
}

}  // namespace pvpython
