// The module's numeric arguments as the host's parsers take them: each
// value becomes the text a command line would give, and the host library
// reads it (number_text.h), so that the module accepts, refuses and words
// what the tool does. Python's own part is the type: whatever
// operator.index takes is an integer (int, numpy integer scalars), a real
// number (float, numpy floating scalars) is a time, and a bool is neither.
#include "binding.h"
#include "errors.h"
#include "image_source.h"

namespace pvpython {
namespace {

std::string TypeName(const py::handle &value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// numpy's bool has __index__ too (deprecated); a bool is no number here.
bool IsBool(const py::handle &value) {
    if (py::isinstance<py::bool_>(value)) return true;
    return py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

}  // namespace

std::string IntegerText(const py::handle &value, const std::string &name) {
    PyObject *index = IsBool(value) ? nullptr : PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error(name + "= is an integer, not " + TypeName(value));
    }
    return py::str(py::reinterpret_steal<py::object>(index));
}

int32_t FrameIndex(const py::handle &value, const std::string &name, int32_t count) {
    PyObject *index = IsBool(value) ? nullptr : PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error("a frame index is an integer, not " + TypeName(value));
    }
    const auto held = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(held.ptr(), &overflow);
    if (overflow != 0) {
        throw pvhost::CannotRead(name, pvhost::WhyNoFrame(py::str(held), count), pvhost::ErrorKind::Index);
    }
    pvhost::CheckFrameIndex(name, number, count);
    return static_cast<int32_t>(number);
}

std::string SecondsText(const py::handle &value, const std::string &name) {
    const bool real = py::isinstance(value, py::module_::import("numbers").attr("Real"));
    if (!real || IsBool(value)) throw py::type_error(name + " takes a number of seconds, not " + TypeName(value));
    if (py::isinstance(value, py::module_::import("numbers").attr("Integral"))) return IntegerText(value, name);
    // repr gives the shortest text that reads back as the same double.
    return py::repr(py::float_(py::reinterpret_borrow<py::object>(value)));
}

std::string KeywordName(const pvhost::OptionSpec &option) {
    std::string name = option.name;
    for (char &c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

std::string CommandLineName(const pvhost::OptionSpec &option) { return std::string("--") + option.name; }

}  // namespace pvpython
