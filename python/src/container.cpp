// Container metadata between Python values and QbxInfo, and wrapping and
// unwrapping images, through the host library's rules (host/container_info).
#include "container_info.h"
#include "errors.h"
#include "image_writer.h"
#include "input_bytes.h"
#include "source.h"

namespace pvpython {
namespace {

QbxRect RectOf(const py::handle &values) {
    const auto v = values.cast<std::vector<int32_t>>();
    if (v.size() != 4) throw py::value_error("a rectangle is four numbers (left, top, right, bottom)");
    return QbxRect{v[0], v[1], v[2], v[3]};
}

// The metadata from the values of a pvimage.Container, which checked their
// ranges; the host library checks the chunks and the block's size.
std::unique_ptr<pvhost::ContainerInfo> MakeContainer(const py::object &nine, const py::bytes &key,
                                                     const py::sequence &rects, uint16_t user1, uint16_t user2,
                                                     uint16_t delay, const py::bytes &chunks) {
    auto info = std::make_unique<pvhost::ContainerInfo>();
    info->setUserValues(user1, user2);
    info->setNine(RectOf(nine));
    const std::string keyBytes = key;
    if (keyBytes.size() != 4) throw py::value_error("key= is four bytes");
    info->setKey(reinterpret_cast<const uint8_t *>(keyBytes.data()));
    for (const py::handle &rect : rects) info->addRect(RectOf(rect));
    if (delay != 0) info->setDelay(delay);
    const std::string stored = chunks;
    info->addStoredChunks(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
    info->info();  // the size check, now rather than at the first write
    return info;
}

py::object Wrap(Source &source, pvhost::ContainerInfo &container, const py::object &path) {
    const QbxInfo *info = container.info();
    const bool toBytes = path.is_none();
    const std::string target = toBytes ? std::string() : std::string(path.cast<py::bytes>());
    std::vector<uint8_t> written;
    {
        const py::gil_scoped_release release;
        // Only images the library reads go in, and they go in unchanged.
        const std::vector<uint8_t> bytes = source.image().input().readAll();
        source.image().closeInput();  // so that the output may replace the input
        if (toBytes) {
            written = pvhost::EncodeBytes(bytes.data(), bytes.size(), info, "bytes");
        } else {
            pvhost::WriteBytes(bytes, info, target);
        }
    }
    if (!toBytes) return py::none();
    return py::bytes(reinterpret_cast<const char *>(written.data()), written.size());
}

py::bytes Unwrap(const py::object &buffer, const std::string &name) {
    const HeldBuffer held(buffer);
    size_t offset;
    {
        const py::gil_scoped_release release;
        offset = pvhost::EmbeddedImageOffset(held.data(), held.size(), name);
    }
    return py::bytes(reinterpret_cast<const char *>(held.data() + offset), held.size() - offset);
}

// The image inside the container file at `path`, read through the host's
// bounded input as every other path is (a device or a pipe to 1 GiB, and
// refused at once when its first bytes carry no image signature).
py::bytes UnwrapPath(const py::bytes &path) {
    std::string file = path;
    // "-" is a file of that name here, not standard input.
    if (pvhost::InputBytes::IsStandardInput(file)) file = "./-";
    std::vector<uint8_t> bytes;
    size_t offset;
    {
        const py::gil_scoped_release release;
        pvhost::InputBytes input(file);
        bytes = input.readAll();
        offset = pvhost::EmbeddedImageOffset(bytes.data(), bytes.size(), input.name());
    }
    return py::bytes(reinterpret_cast<const char *>(bytes.data() + offset), bytes.size() - offset);
}

}  // namespace

py::object ContainerValues(const QbxInfo *info) {
    if (info == nullptr) return py::none();
    py::list rects;
    for (uint16_t i = 0; i < info->uvCount && info->uvRects != nullptr; ++i) {
        const QbxRect &r = info->uvRects[i];
        rects.append(py::make_tuple(r.left, r.top, r.right, r.bottom));
    }
    const auto *extra = reinterpret_cast<const char *>(info->extraData);
    return py::make_tuple(py::make_tuple(info->nineLeft, info->nineTop, info->nineRight, info->nineBottom),
                          py::bytes(reinterpret_cast<const char *>(info->key), 4), py::tuple(rects), info->userValue1,
                          info->userValue2, info->frameDelay,
                          py::bytes(extra != nullptr ? extra : "", extra != nullptr ? info->extraLength : 0));
}

void DefineContainer(py::module_ &m) {
    py::class_<pvhost::ContainerInfo>(m, "ContainerInfo", "Container metadata ready for the writer (private).")
        .def(py::init(&MakeContainer), py::arg("nine"), py::arg("key"), py::arg("rects"), py::arg("user1"),
             py::arg("user2"), py::arg("delay"), py::arg("chunks"));
    m.def("wrap", &Wrap, py::arg("source"), py::arg("container"), py::arg("path") = py::none());
    m.def("unwrap", &Unwrap, py::arg("buffer"), py::arg("name"));
    m.def("unwrap_path", &UnwrapPath, py::arg("path"));
}

}  // namespace pvpython
