/*
 * Turns an image's header facts into plain Python values and words the warning or error for a
 * frame that is cut short. FactValues builds one dict, taking the header report through JsonValue
 * and the metadata blocks through Block, with None for what is absent. CheckTruncation works apart
 * from it, on C++ strings alone.
 */
#include "image_facts.h"

#include "diagnosis.h"
#include "errors.h"
#include "header_report.h"

namespace pvpython {
namespace {

// Recurses into objects and arrays. Keys and strings go through MessageText, so bytes that are not
// UTF-8 become surrogate escapes instead of raising.
py::object JsonValue(const nlohmann::ordered_json &value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object: {
            py::dict out;
            for (const auto &item : value.items()) out[MessageText(item.key())] = JsonValue(item.value());
            return std::move(out);
        }
        case nlohmann::ordered_json::value_t::array: {
            py::list out;
            for (const auto &item : value) out.append(JsonValue(item));
            return std::move(out);
        }
        case nlohmann::ordered_json::value_t::string:
            return MessageText(value.get<std::string>());
        case nlohmann::ordered_json::value_t::boolean:
            return py::bool_(value.get<bool>());
        case nlohmann::ordered_json::value_t::number_integer:
            return py::int_(value.get<int64_t>());
        // Kept apart from the signed case: 2^63 or more would turn negative as an int64_t.
        case nlohmann::ordered_json::value_t::number_unsigned:
            return py::int_(value.get<uint64_t>());
        case nlohmann::ordered_json::value_t::number_float:
            return py::float_(value.get<double>());
        // JSON null ends here.
        default:
            return py::none();
    }
}

// A block as bytes (None when absent), after `head`.
py::object Block(const std::vector<uint8_t> &block, const std::string &head) {
    // Tested before the head is added, so an absent Exif block gives None, not a bare six-byte
    // head.
    if (block.empty()) return py::none();
    std::string text = head;
    text.append(block.begin(), block.end());
    return py::bytes(text);
}

}  // namespace

py::dict FactValues(const pvhost::HeaderFacts &facts) {
    py::dict values;
    values["format"] = facts.format;
    values["transparency"] = facts.transparency;
    const int orientation = pvhost::OrientationOf(facts);
    // Orientation 0 stands for none given; 6 stays the int 6.
    values["orientation"] = orientation == 0 ? py::object(py::none()) : py::int_(orientation);
    values["header"] = JsonValue(pvhost::HeaderReport(facts));
    // The blocks and density come from the innermost facts, while format and orientation are asked
    // of the outer ones.
    const pvhost::ImageMetadata &metadata = facts.innermost().metadata;
    values["icc_profile"] = Block(metadata.icc, "");
    // With the "Exif\0\0" head that JPEG's segment and Pillow give it.
    values["exif"] = Block(metadata.exif, std::string("Exif\0\0", 6));
    values["xmp"] = Block(metadata.xmp, "");
    const pvhost::Density &density = metadata.density;
    values["density"] = density.given()
                            ? py::object(py::make_tuple(density.x, density.y, pvhost::DensityUnitName(density.unit)))
                            : py::object(py::none());
    const std::string truncated = pvhost::TruncationSummary(facts);
    values["truncated"] = truncated.empty() ? py::object(py::none()) : py::object(MessageText(truncated));
    return values;
}

std::string CheckTruncation(const pvhost::HeaderFacts &facts, const std::string &name, int32_t frame, bool strict) {
    // An empty note throws nothing even when strict, and the warning text is still returned.
    if (strict) {
        const std::string note = pvhost::TruncationNote(facts, frame);
        if (!note.empty()) throw pvhost::CannotRead(name, note, pvhost::ErrorKind::Decode);
    }
    return pvhost::TruncationWarning(name, facts, frame);
}

}  // namespace pvpython
