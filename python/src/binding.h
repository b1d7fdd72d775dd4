// The pieces of the extension module pvimage._pvimage. The module is thin:
// it opens inputs, runs the library with the GIL released, and hands back
// numpy arrays and plain values; names, argument checks and documentation
// live in python/pvimage/__init__.py.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "input_bytes.h"
#include "option_table.h"
#include "output_settings.h"

namespace pvpython {

namespace py = pybind11;

// Turns the host library's errors into Python exceptions: pvimage.Error and
// its subclasses, OSError for files, IndexError, ValueError for arguments.
void DefineErrors(py::module_ &m);
void DefineDecode(py::module_ &m);
void DefineAnimation(py::module_ &m);
void DefineEncode(py::module_ &m);
void DefineContainer(py::module_ &m);
void DefineSettings(py::module_ &m);
// Reading Python file objects through the host's reader of streams.
void DefineFileObject(py::module_ &m);
// The batch plan and one-file conversion behind pvimage.dask.
void DefineBatchBinding(py::module_ &m);

// A Python bytes-like object held open (PyObject_GetBuffer) for as long as
// the library may read it, so that it is neither freed nor resized. Created
// and destroyed with the GIL held.
class HeldBuffer {
public:
    explicit HeldBuffer(const py::object &object);
    ~HeldBuffer();
    HeldBuffer(const HeldBuffer &) = delete;
    HeldBuffer &operator=(const HeldBuffer &) = delete;

    const uint8_t *data() const { return static_cast<const uint8_t *>(view_.buf); }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
};

// Where an image's bytes come from: a file by its path, or a held buffer.
// Each call to open() gives a stream of its own over the same bytes.
struct InputOrigin {
    std::string path;                  // a file, when `held` is null
    std::string name;                  // how messages name a buffer
    std::shared_ptr<HeldBuffer> held;  // shared by every stream opened

    pvhost::InputBytes open() const;
};

// Issues a UserWarning with this text (the GIL held); throws when the
// warning is made an error.
void Warn(const std::string &text);

// The output settings from the module's keywords (quality=, compression=,
// resize=, fit=, auto_orient=, keep=, colour=, dct=, optimize=), parsed by the host
// library's parsers under those names: ValueError with the host's message
// for a value they refuse, TypeError for a value of the wrong type; None
// keeps the host's default.
pvhost::OutputSettings SettingsOf(const py::object &quality, const py::object &compression, const py::object &resize,
                                  const py::object &fit, bool autoOrient, const py::object &keep = py::none(),
                                  const py::object &colour = py::none(), const py::object &dct = py::none(),
                                  const py::object &optimize = py::none());

// An integer argument as the text the host's number parser reads: what
// operator.index takes (int, numpy integer scalars), never a bool; TypeError
// "NAME= is an integer, not TYPE" otherwise.
std::string IntegerText(const py::handle &value, const std::string &name);
// The frame index `value` of an image `name` calls `count` frames: what
// operator.index takes, never a bool (TypeError otherwise), and one of the
// frames, as the host's CheckFrameIndex says (IndexError otherwise).
int32_t FrameIndex(const py::handle &value, const std::string &name, int32_t count);
// A time in seconds as the text the host's time parser reads: an integer as
// above, or a real number (float, numpy floating scalars) as repr gives it.
std::string SecondsText(const py::handle &value, const std::string &name);
// How the module spells an option of the host's table as a keyword
// ("auto_orient"), and how its command spells it ("--auto-orient").
std::string KeywordName(const pvhost::OptionSpec &option);
std::string CommandLineName(const pvhost::OptionSpec &option);

// The error message text as Python shows it: bytes that are no UTF-8 (from
// file names) come back as the surrogates os.fsdecode would give.
py::str MessageText(const std::string &text);

}  // namespace pvpython
