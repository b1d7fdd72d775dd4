// pvimage._pvimage: the extension module behind the pvimage package.
#include "binding.h"

// The name given here forms the init function's name, so it must match the extension file's. An
// exception thrown in this body makes the import fail.
PYBIND11_MODULE(_pvimage, m) {
    m.doc() = "pvImage's library calls for the pvimage package; use pvimage, not this module.";
    m.attr("__version__") = PVIMAGE_PYTHON_PACKAGE_VERSION;
    m.attr("LIBRARY_VERSION") = PVIMAGE_VERSION;
    m.attr("MAX_STREAMED_INPUT_BYTES") = pvhost::kMaxStreamedInputBytes;
    // Registers the translator for host exceptions and leaves m itself untouched.
    pvpython::DefineErrors(m);
    pvpython::DefineSettings(m);
    pvpython::DefineDecode(m);
    pvpython::DefineAnimation(m);
    pvpython::DefineEncode(m);
    pvpython::DefineContainer(m);
    pvpython::DefineFileObject(m);
    pvpython::DefineBatchBinding(m);
}
