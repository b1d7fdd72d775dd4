/*
 * Converts a density to dots per metre and names its unit in words.
 */
#include "image_metadata.h"

#include <cmath>

namespace pvhost {

uint32_t Density::PerMetre(uint32_t value) const {
    switch (unit) {
        case Unit::PerInch:
            // An inch is 0.0254 m, so 72 per inch is 2834.65 and gives 2835.
            return static_cast<uint32_t>(std::lround(value / 0.0254));
        case Unit::PerCentimetre:
            return value * 100u;
        // Without a unit the number passes through unconverted, so callers need given() to tell
        // the two cases apart.
        case Unit::None:
        case Unit::PerMetre:
            break;
    }
    return value;
}

const char *DensityUnitName(Density::Unit unit) {
    switch (unit) {
        case Density::Unit::PerInch:
            return "dots per inch";
        case Density::Unit::PerCentimetre:
            return "dots per centimetre";
        case Density::Unit::PerMetre:
            return "dots per metre";
        case Density::Unit::None:
            break;
    }
    return "none";
}

}  // namespace pvhost
