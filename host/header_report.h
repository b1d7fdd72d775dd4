// The header facts as `pvimage info` shows them: the header's own fields,
// and a container's embedded image under "embedded" with its format.
#pragma once

#include <nlohmann/json.hpp>

#include "header_facts.h"

namespace pvhost {

nlohmann::ordered_json HeaderReport(const HeaderFacts &facts);

}  // namespace pvhost
