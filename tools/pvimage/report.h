// What `info` prints, built as one ordered JSON tree and printed either as
// JSON or as indented text for people.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace pvtool {

using Report = nlohmann::ordered_json;

// Scalars and lists of scalars on one line, a list of flat objects one line
// per object ("tag=NOTE bytes=13"), other lists and objects indented below
// their name.
// Text values are shown as ForDisplay shows them.
std::string ReportText(const Report &report, int indent = 0);

// JSON with two-space indents, scalars and lists of scalars on one line.
// Text fields are valid UTF-8 already (see ValidUtf8); anything that is not
// would be replaced, never printed raw.
std::string ReportJson(const Report &report, int indent = 0);

}  // namespace pvtool
