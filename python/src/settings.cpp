// The output settings from the module's keywords, parsed by the host
// library's parsers under the keywords' names, so that the module accepts and
// refuses the values the tool's options do, in the same words.
#include "binding.h"
#include "errors.h"

namespace pvpython {
namespace {

bool IsInteger(const py::handle &value) { return py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value); }

// An integer setting as the text the host's parser takes; its default when None.
std::string NumberText(const py::object &value, const char *name) {
    if (!IsInteger(value)) {
        throw py::type_error(std::string(name) + "= is an integer, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    return py::str(value);
}

// A size as "WxH": a string as it stands, or a (width, height) pair whose
// None sides are left out ("256x"); "" when None.
std::string SizeText(const py::object &value, const char *name) {
    if (value.is_none()) return "";
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if ((py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) && py::len(value) == 2) {
        const auto sides = value.cast<py::sequence>();
        const py::object width = sides[0], height = sides[1];
        const auto side = [](const py::object &s) { return s.is_none() ? std::string() : std::string(py::str(s)); };
        if ((width.is_none() || IsInteger(width)) && (height.is_none() || IsInteger(height))) {
            return side(width) + "x" + side(height);
        }
    }
    throw py::type_error(std::string(name) + "= is a \"WxH\" string or a (width, height) pair, not " +
                         std::string(py::repr(value)));
}

// A named choice as the text the host's parser takes; `fallback` when None.
std::string ChoiceText(const py::object &value, const char *name, const char *fallback) {
    if (value.is_none()) return fallback;
    if (!py::isinstance<py::str>(value)) {
        throw py::type_error(std::string(name) + "= is a string, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    return value.cast<std::string>();
}

// keep= as the text the host's parser takes: a string as it stands, a list
// or tuple of names joined with commas; "" when None (the default).
std::string KeepText(const py::object &value) {
    if (value.is_none()) return "";
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) {
        std::string text;
        for (const py::handle item : value) {
            if (!py::isinstance<py::str>(item)) break;
            text += (text.empty() ? "" : ",") + item.cast<std::string>();
        }
        if (!text.empty()) return text;
        if (py::len(value) == 0) return "none";
    }
    throw py::type_error(
        "keep= is \"all\", \"none\", or names of icc, exif and xmp (a comma-separated string or a "
        "list), not " +
        std::string(py::repr(value)));
}

}  // namespace

pvhost::OutputSettings SettingsOf(const py::object &quality, const py::object &compression, const py::object &resize,
                                  const py::object &fit, bool autoOrient, const py::object &keep,
                                  const py::object &colour, const py::object &dct) {
    pvhost::OutputSettings settings;
    settings.quality = pvhost::ParseQuality(NumberText(quality, "quality"), "quality");
    settings.compression = pvhost::ParseCompression(NumberText(compression, "compression"), "compression");
    const std::string resizeText = SizeText(resize, "resize"), fitText = SizeText(fit, "fit");
    if (!resize.is_none()) settings.resize = pvhost::ParseResize(resizeText, "resize");
    if (!fit.is_none()) settings.fit = pvhost::ParseFit(fitText, "fit");
    settings.autoOrient = autoOrient;
    settings.dct = pvhost::ParseDct(ChoiceText(dct, "dct", pvhost::DctName(settings.dct)), "dct");
    if (!keep.is_none()) settings.keep = pvhost::ParseKeep(KeepText(keep), "keep");
    if (!colour.is_none()) {
        if (!py::isinstance<py::str>(colour)) throw py::type_error("colour= is \"srgb\", \"asis\" or None");
        settings.colour = pvhost::ParseColour(colour.cast<std::string>(), "colour");
    }
    pvhost::CheckSettings(settings, "resize", "fit");
    return settings;
}

void DefineSettings(py::module_ &m) {
    m.attr("KEEP_HELP") = PVHOST_KEEP_WORDS;
    m.attr("COLOUR_HELP") = PVHOST_COLOUR_WORDS;
    const pvhost::OutputSettings defaults;
    py::class_<pvhost::OutputSettings>(m, "Settings", "Output settings, parsed and checked (private).")
        .def(py::init(&SettingsOf), py::kw_only(), py::arg("quality") = defaults.quality,
             py::arg("compression") = defaults.compression, py::arg("resize") = py::none(), py::arg("fit") = py::none(),
             py::arg("auto_orient") = defaults.autoOrient, py::arg("keep") = py::none(),
             py::arg("colour") = py::none(), py::arg("dct") = py::none());
    m.attr("DCT_VALUES") = py::make_tuple(pvhost::kDctFastName, pvhost::kDctAccurateName);
    m.attr("DCT_DEFAULT") = pvhost::DctName(defaults.dct);
    m.attr("DCT_HELP") = PVHOST_DCT_HELP;
}

}  // namespace pvpython
