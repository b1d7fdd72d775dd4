/*
 * Expands the placeholders in an option's help from its own row and the host's constants, so the
 * text follows when a number changes.
 */
#include "option_table.h"

#include "qbx/qbx_format.h"

namespace pvhost {

std::string OptionHelp(const OptionSpec &option) {
    const struct {
        const char *mark;
        int64_t value;
    } numbers[] = {
        {"{low}", option.low},
        {"{high}", option.high},
        {"{default}", option.byDefault},
        {"{library-jpeg}", kLibraryJpegQuality},
        {"{library-png}", kLibraryPngCompression},
        {"{shortest-delay}", Pavo::Image::Qbx::kMinFrameDelay},
    };
    std::string text = option.help;
    for (const auto &number : numbers) {
        const std::string mark = number.mark, value = std::to_string(number.value);
        // The search resumes behind the inserted value, so repeated marks are all replaced: "{low}
        // to {high}" for quality becomes "1 to 100".
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

}  // namespace pvhost
