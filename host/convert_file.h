// One file converted as `pvimage convert` converts it, alone or in a batch:
// one frame decoded, the input closed, the output written under a
// temporary name and renamed into place.
#pragma once

#include <cstdint>
#include <string>

#include "image_source.h"
#include "image_writer.h"
#include "lost_alpha_warning.h"
#include "pvimage.h"

namespace pvhost {

// Writes frame `frame` of `input` into `output` as `format`, wrapped in a
// container when `container` is not null; notes lost transparency in
// `alpha` when it is not null. Throws HostError.
void ConvertFile(const std::string &input, const std::string &output, OutputFormat format, int32_t frame,
                 const QbxInfo *container, LostAlphaWarning *alpha);

// The same for a source already open, for a host that looks at its header
// before the frame is decoded.
void ConvertSource(ImageSource &source, const std::string &output, OutputFormat format, int32_t frame,
                   const QbxInfo *container, LostAlphaWarning *alpha);

}  // namespace pvhost
