/*
 * Nested containers are handled by recursion, each level adding the format of the image inside it
 * before that image's fields.
 */
#include "header_report.h"

namespace pvhost {

nlohmann::ordered_json HeaderReport(const HeaderFacts &facts) {
    nlohmann::ordered_json out = facts.fields;
    if (facts.embedded) {
        nlohmann::ordered_json embedded = {{"format", facts.embedded->format}};
        embedded.update(HeaderReport(*facts.embedded));
        out["embedded"] = embedded;
    }
    return out;
}

}  // namespace pvhost
