/*
 * Turns one frame of an input image into an output file. ConvertFile opens the source and passes
 * it to ConvertSource, which decodes the frame and has its alpha checked before it closes the
 * input and writes.
 */
#include "convert_file.h"

#include "image_source.h"

namespace pvhost {

void ConvertFile(const std::string &input, const std::string &output, OutputFormat format, int32_t frame,
                 const QbxInfo *container, LostAlphaWarning *alpha) {
    ImageSource source(input);
    ConvertSource(source, output, format, frame, container, alpha);
}

void ConvertSource(ImageSource &source, const std::string &output, OutputFormat format, int32_t frame,
                   const QbxInfo *container, LostAlphaWarning *alpha) {
    const PictureView picture = source.frame(frame);
    if (alpha != nullptr) alpha->check(picture, format, source.name());
    source.closeInput();  // so that an output may replace it
    WritePicture(picture, format, container, output);
}

}  // namespace pvhost
