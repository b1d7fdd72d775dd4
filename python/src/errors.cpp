// The host library's errors as Python exceptions. The classes live in the
// pvimage package (python/pvimage/__init__.py), where users find them; each
// message is the reason the host library works out, as the tool prints it.
#include "errors.h"

#include <cerrno>

#include "binding.h"

namespace pvpython {
namespace {

const char *ClassName(pvhost::ErrorKind kind) {
    switch (kind) {
        case pvhost::ErrorKind::UnknownFormat:
            return "UnknownFormatError";
        case pvhost::ErrorKind::Decode:
            return "DecodeError";
        case pvhost::ErrorKind::Encode:
            return "EncodeError";
        case pvhost::ErrorKind::Limit:
            return "LimitError";
        default:
            return "Error";
    }
}

void Raise(const pvhost::HostError &error) {
    const py::str text = MessageText(error.what());
    if (error.kind == pvhost::ErrorKind::File) {
        // OSError(errno, text) is the subclass the number names:
        // FileNotFoundError, IsADirectoryError, PermissionError, ...
        const py::object raised = py::module_::import("builtins").attr("OSError")(error.systemError, text);
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(raised.ptr())), raised.ptr());
        return;
    }
    if (error.kind == pvhost::ErrorKind::Index) {
        PyErr_SetObject(PyExc_IndexError, text.ptr());
        return;
    }
    const py::object type = py::module_::import("pvimage").attr(ClassName(error.kind));
    PyErr_SetObject(type.ptr(), text.ptr());
}

}  // namespace

py::str MessageText(const std::string &text) {
    PyObject *decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

void DefineErrors(py::module_ &) {
    // pybind11 takes a plain function of an exception_ptr by value.
    py::register_exception_translator([](std::exception_ptr raised) {  // NOLINT(performance-unnecessary-value-param)
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const pvhost::HostError &error) {
            Raise(error);
        } catch (const pvhost::UsageError &error) {
            PyErr_SetObject(PyExc_ValueError, MessageText(error.what()).ptr());
        }
    });
}

}  // namespace pvpython
