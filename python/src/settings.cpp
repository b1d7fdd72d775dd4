// The output settings from the module's keywords, parsed by the host
// library's parsers under the keywords' names, so that the module accepts and
// refuses the values the tool's options do, in the same words; and the
// host's option table, for the package's help texts.
#include "binding.h"
#include "errors.h"
#include "number_text.h"

namespace pvpython {
namespace {

std::optional<std::string> NumberText(const py::object &value, const pvhost::OptionSpec &option) {
    if (value.is_none()) return std::nullopt;
    return IntegerText(value, KeywordName(option));
}

// A size as "WxH": a string as it stands, or a (width, height) pair whose
// None sides are left out ("256x"); not given when None.
std::optional<std::string> SizeText(const py::object &value, const pvhost::OptionSpec &option) {
    const std::string name = KeywordName(option);
    if (value.is_none()) return std::nullopt;
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if ((py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) && py::len(value) == 2) {
        const auto sides = value.cast<py::sequence>();
        try {
            const auto side = [&name](const py::object &s) { return s.is_none() ? "" : IntegerText(s, name); };
            return side(sides[0]) + "x" + side(sides[1]);
        } catch (const py::type_error &) {
            // The pair's own message below says what the keyword takes.
        }
    }
    throw py::type_error(name + "= is a \"WxH\" string or a (width, height) pair, not " + std::string(py::repr(value)));
}

// The settings from their texts as `python3 -m pvimage` receives them,
// under its own option names (--quality); None for one not given.
pvhost::OutputSettings CommandLineSettings(const std::optional<std::string> &quality,
                                           const std::optional<std::string> &compression,
                                           const std::optional<std::string> &resize,
                                           const std::optional<std::string> &fit, bool autoOrient,
                                           const std::optional<std::string> &keep, bool strip,
                                           const std::optional<std::string> &colour,
                                           const std::optional<std::string> &dct, bool optimize, bool noOptimize) {
    pvhost::OutputTexts texts{quality, compression, resize, fit, autoOrient, keep, strip, colour, dct};
    texts.optimize = optimize;
    texts.noOptimize = noOptimize;
    return pvhost::ParseOutputSettings(texts, CommandLineName);
}

const pvhost::OptionSpec &OptionNamed(const std::string &name) {
    for (const pvhost::OptionSpec *option : pvhost::kOptionTable) {
        if (name == option->name) return *option;
    }
    throw py::key_error(name);
}

// A whole number option of `python3 -m pvimage`, from its text, in the
// table's range, as the tool parses its own.
int64_t CommandLineNumber(const std::string &text, const std::string &name) {
    const pvhost::OptionSpec &option = OptionNamed(name);
    return pvhost::ParseWholeNumber(text, option, CommandLineName(option));
}

py::dict OptionTable() {
    py::dict table;
    for (const pvhost::OptionSpec *option : pvhost::kOptionTable) {
        py::dict row;
        row["metavar"] = option->metavar;
        row["help"] = pvhost::OptionHelp(*option);
        row["low"] = option->low;
        row["high"] = option->high;
        row["default"] = option->byDefault;
        table[option->name] = row;
    }
    return table;
}

// keep= as the text the host's parser takes: a string as it stands, a list
// or tuple of names joined with commas; not given when None (the default).
std::optional<std::string> KeepText(const py::object &value) {
    if (value.is_none()) return std::nullopt;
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
                                  const py::object &colour, const py::object &dct, const py::object &optimize) {
    pvhost::OutputTexts texts;
    texts.quality = NumberText(quality, pvhost::kQualityOption);
    texts.compression = NumberText(compression, pvhost::kCompressionOption);
    texts.resize = SizeText(resize, pvhost::kResizeOption);
    texts.fit = SizeText(fit, pvhost::kFitOption);
    texts.autoOrient = autoOrient;
    texts.keep = KeepText(keep);
    if (!colour.is_none()) {
        if (!py::isinstance<py::str>(colour)) throw py::type_error("colour= is \"srgb\", \"asis\" or None");
        texts.colour = colour.cast<std::string>();
    }
    if (!dct.is_none()) {
        if (!py::isinstance<py::str>(dct)) {
            throw py::type_error(std::string("dct= is \"") + pvhost::kDctFastName + "\", \"" +
                                 pvhost::kDctAccurateName + "\" or None, not " +
                                 std::string(py::str(py::type::handle_of(dct).attr("__name__"))));
        }
        texts.dct = dct.cast<std::string>();
    }
    if (!optimize.is_none()) {
        // A flag, given as a bool (numpy's too), never a number.
        if (!py::isinstance<py::bool_>(optimize) &&
            std::string(py::str(py::type::handle_of(optimize).attr("__name__"))) != "bool_") {
            throw py::type_error("optimize= is True, False or None, not " +
                                 std::string(py::str(py::type::handle_of(optimize).attr("__name__"))));
        }
        texts.optimize = optimize.cast<bool>();
        texts.noOptimize = !texts.optimize;
    }
    return pvhost::ParseOutputSettings(texts, KeywordName);
}

void DefineSettings(py::module_ &m) {
    py::class_<pvhost::OutputSettings>(m, "Settings", "Output settings, parsed and checked (private).")
        .def(py::init(&SettingsOf), py::kw_only(), py::arg("quality") = py::none(), py::arg("compression") = py::none(),
             py::arg("resize") = py::none(), py::arg("fit") = py::none(), py::arg("auto_orient") = false,
             py::arg("keep") = py::none(), py::arg("colour") = py::none(), py::arg("dct") = py::none(),
             py::arg("optimize") = py::none())
        .def_static("from_command_line", &CommandLineSettings, py::kw_only(), py::arg("quality") = py::none(),
                    py::arg("compression") = py::none(), py::arg("resize") = py::none(), py::arg("fit") = py::none(),
                    py::arg("auto_orient") = false, py::arg("keep") = py::none(), py::arg("strip") = false,
                    py::arg("colour") = py::none(), py::arg("dct") = py::none(), py::arg("optimize") = false,
                    py::arg("no_optimize") = false,
                    "The settings from the texts of `python3 -m pvimage`'s options, as the tool parses its own:\n"
                    "ValueError naming --quality, --compression, --resize, --fit, --keep, --strip, --colour,\n"
                    "--dct, --optimize or --no-optimize for a value or a pair they refuse.")
        .def_property_readonly("optimizes_huffman", &pvhost::OptimizesHuffman,
                               "Whether a JPEG written at these settings has optimised Huffman tables.")
        .def_readonly("quality", &pvhost::OutputSettings::quality)
        .def_readonly("compression", &pvhost::OutputSettings::compression);
    m.def("parse_command_line_number", &CommandLineNumber, py::arg("text"), py::arg("option"),
          "The whole number `text` of the command-line option `option` (a name in OPTIONS), in its range;\n"
          "ValueError with the tool's message, naming --OPTION, otherwise.");
    m.attr("OPTIONS") = OptionTable();
}

}  // namespace pvpython
