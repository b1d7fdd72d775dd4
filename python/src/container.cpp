// Container metadata between Python values and QbxInfo, and wrapping and
// unwrapping images, through the host library's rules (host/container_info).
#include "container_info.h"
#include "errors.h"
#include "image_writer.h"
#include "input_bytes.h"
#include "source.h"

namespace pvpython {
namespace {

// Takes any sequence that casts to 32-bit integers, in the order left, top, right, bottom. Only
// the count is checked here, not whether left lies before right.
QbxRect RectOf(const py::handle &values) {
    const auto v = values.cast<std::vector<int32_t>>();
    if (v.size() != 4) throw py::value_error("a rectangle is four numbers (left, top, right, bottom)");
    return QbxRect{v[0], v[1], v[2], v[3]};
}

// A rectangle of the module's values as the host reads the tool's
// "L,T,R,B": a sequence of integers, joined by commas for the host's parser.
py::tuple CheckedRect(const py::handle &values, const pvhost::OptionSpec &option, const std::string &name) {
    if (!py::isinstance<py::sequence>(values) || py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values)) {
        throw py::type_error(name + "= takes (left, top, right, bottom) integers, not " +
                             std::string(py::repr(values)));
    }
    std::string text;
    for (const py::handle &value : values) text += (text.empty() ? "" : ",") + IntegerText(value, name);
    const QbxRect rect = pvhost::ParseRect(text, option, name);
    return py::make_tuple(rect.left, rect.top, rect.right, rect.bottom);
}

uint16_t CheckedValue(const py::handle &value, const pvhost::OptionSpec &option) {
    const std::string name = KeywordName(option);
    return pvhost::ParseContainerValue(IntegerText(value, name), option, name);
}

// The numbers of a pvimage.Container, checked by the host's rules for the
// tool's container options under the keywords' names: (nine, rects, user1,
// user2, delay) as plain ints.
py::tuple ContainerNumbers(const py::object &nine, const py::object &rects, const py::object &user1,
                           const py::object &user2, const py::object &delay) {
    if (!py::isinstance<py::sequence>(rects) || py::isinstance<py::str>(rects)) {
        throw py::type_error("rects= is a sequence of (left, top, right, bottom) rectangles, not " +
                             std::string(py::repr(rects)));
    }
    py::list checked;
    // The tool's --uv is the module's rects=.
    for (const py::handle &rect : rects) checked.append(CheckedRect(rect, pvhost::kUvOption, "rects"));
    return py::make_tuple(CheckedRect(nine, pvhost::kNineOption, KeywordName(pvhost::kNineOption)), py::tuple(checked),
                          CheckedValue(user1, pvhost::kUser1Option), CheckedValue(user2, pvhost::kUser2Option),
                          CheckedValue(delay, pvhost::kDelayOption));
}

// The metadata from the values of a pvimage.Container, which
// ContainerNumbers checked; the host library checks the chunks and the
// block's size.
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
    info->setDelay(delay);
    const std::string stored = chunks;
    info->addStoredChunks(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
    info->info();  // the size check, now rather than at the first write
    return info;
}

py::object Wrap(Source &source, pvhost::ContainerInfo &container, const py::object &path) {
    const QbxInfo *info = container.info();
    const bool toBytes = path.is_none();
    const std::string target = toBytes ? std::string() : pvhost::PathAsFile(path.cast<py::bytes>());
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

// `held` spans the whole function, so its pointer stays valid during the GIL-free search and the
// copy after it. The release sits in an inner block, so the buffer is let go with the GIL held
// again.
py::bytes Unwrap(const py::object &buffer, const std::string &name) {
    const HeldBuffer held(buffer);
    size_t offset;
    {
        const py::gil_scoped_release release;
        offset = pvhost::EmbeddedImageOffset(held.data(), held.size(), name);
    }
    // The image runs from the offset to the end: 1000 bytes with an offset of 120 give the last
    // 880. This relies on the offset not passing the size, as the unsigned subtraction would wrap.
    return py::bytes(reinterpret_cast<const char *>(held.data() + offset), held.size() - offset);
}

// The image inside the container file at `path`, read through the host's
// bounded input as every other path is (a device or a pipe to 1 GiB, and
// refused at once when its first bytes carry no image signature).
py::bytes UnwrapPath(const py::bytes &path) {
    const std::string file = pvhost::PathAsFile(path);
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

// The reverse of MakeContainer: the tuple has the same seven values in the same order as its
// parameters. Everything is copied, so the result does not depend on `info` staying alive. A null
// `info`, meaning no container, gives None.
py::object ContainerValues(const QbxInfo *info) {
    if (info == nullptr) return py::none();
    py::list rects;
    // A null array gives no rectangles, whatever the count says.
    for (uint16_t i = 0; i < info->uvCount && info->uvRects != nullptr; ++i) {
        const QbxRect &r = info->uvRects[i];
        rects.append(py::make_tuple(r.left, r.top, r.right, r.bottom));
    }
    const auto *extra = reinterpret_cast<const char *>(info->extraData);
    // The key's length is given as 4 because it has no terminator to stop at. Null extra data
    // becomes empty bytes and its length field is then ignored.
    return py::make_tuple(py::make_tuple(info->nineLeft, info->nineTop, info->nineRight, info->nineBottom),
                          py::bytes(reinterpret_cast<const char *>(info->key), 4), py::tuple(rects), info->userValue1,
                          info->userValue2, info->frameDelay,
                          py::bytes(extra != nullptr ? extra : "", extra != nullptr ? info->extraLength : 0));
}

void DefineContainer(py::module_ &m) {
    py::class_<pvhost::ContainerInfo>(m, "ContainerInfo", "Container metadata ready for the writer (private).")
        .def(py::init(&MakeContainer), py::arg("nine"), py::arg("key"), py::arg("rects"), py::arg("user1"),
             py::arg("user2"), py::arg("delay"), py::arg("chunks"));
    m.def("container_numbers", &ContainerNumbers, py::arg("nine"), py::arg("rects"), py::arg("user1"), py::arg("user2"),
          py::arg("delay"),
          "(nine, rects, user1, user2, delay) as ints, checked as the tool checks --nine, --uv, --user1,\n"
          "--user2 and --delay, under the keywords' names: ValueError with the tool's message, TypeError\n"
          "for a value that is no integer.");
    m.def("wrap", &Wrap, py::arg("source"), py::arg("container"), py::arg("path") = py::none());
    m.def("unwrap", &Unwrap, py::arg("buffer"), py::arg("name"));
    m.def("unwrap_path", &UnwrapPath, py::arg("path"));
}

}  // namespace pvpython
