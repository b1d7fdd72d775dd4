// Python file objects read through the host's one reader of streams that
// cannot seek (ReadStreamed): to their end, however small the pieces their
// read() gives (an unbuffered socket), bounded by the host's ceiling and
// refused as soon as the first bytes carry no image signature.
#include <cstring>
#include <memory>
#include <vector>

#include "binding.h"
#include "errors.h"

namespace pvpython {
namespace {

std::string TypeName(const py::handle &value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// Up to `count` bytes of one file.read(count) call into `into`; 0 at the end.
size_t ReadOnce(const py::object &file, uint8_t *into, size_t count) {
    const py::object got = file.attr("read")(count);
    if (got.is_none()) {
        throw py::type_error(
            "the file object's read() returned None: a non-blocking stream with no data yet, "
            "which cannot be read whole");
    }
    if (py::isinstance<py::str>(got)) throw py::type_error("the file object is not opened in binary mode");
    if (!PyObject_CheckBuffer(got.ptr())) {
        throw py::type_error("the file object's read() returned " + TypeName(got) + ", not bytes");
    }
    const HeldBuffer held(got);
    if (held.size() > count) {
        throw py::value_error("the file object's read(" + std::to_string(count) + ") returned " +
                              std::to_string(held.size()) + " bytes");
    }
    std::memcpy(into, held.data(), held.size());
    return held.size();
}

// The bytes of `file`, as a uint8 array that owns them (no copy).
py::array_t<uint8_t> ReadFileObject(const py::object &file, const std::string &name, bool image) {
    const pvhost::StreamRead read = [&file](uint8_t *into, size_t count) { return ReadOnce(file, into, count); };
    auto bytes = std::make_unique<std::vector<uint8_t>>(
        pvhost::ReadStreamed(read, name, image ? pvhost::StreamContent::Image : pvhost::StreamContent::AnyBytes));
    const auto size = static_cast<py::ssize_t>(bytes->size());
    uint8_t *data = bytes->data();
    const py::capsule owner(bytes.release(), [](void *held) { delete static_cast<std::vector<uint8_t> *>(held); });
    return py::array_t<uint8_t>({size}, {py::ssize_t{1}}, data, owner);
}

}  // namespace

void DefineFileObject(py::module_ &m) {
    m.def("read_file_object", &ReadFileObject, py::arg("file"), py::arg("name"), py::arg("image") = true,
          "Every byte of a binary file object, read until its read() returns no bytes, as a uint8 array.\n"
          "With `image`, its first bytes must carry an image signature (UnknownFormatError otherwise);\n"
          "more than the host's ceiling for a stream is a LimitError. read() may return any bytes-like\n"
          "object; None or another type is a TypeError saying what it returned.");
}

}  // namespace pvpython
