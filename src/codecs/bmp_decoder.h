// Windows bitmap decoder.
#pragma once

#include "api/base_decoder.h"

namespace Pavo::Image {

class BmpDecoder final : public BaseDecoder {
public:
    BmpDecoder() = default;
    ~BmpDecoder() override = default;
};

}  // namespace Pavo::Image
