#include "codecs/jpg_source.h"

#include <cstddef>
#include <cstdio>
#include <new>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

namespace Pavo::Image {
namespace {

// `src` points at the first member of a JpgSourceManager.
JpgSourceManager &SourceOf(j_decompress_ptr info) { return *reinterpret_cast<JpgSourceManager *>(info->src); }

void InitSource(j_decompress_ptr info) {
    JpgSourceManager &source = SourceOf(info);
    if (source.buffer == nullptr) {
        // Zeroed so that no byte libjpeg could ever see is indeterminate.
        source.buffer = new (std::nothrow) uint8_t[kJpgInputBlock]();
        if (source.buffer == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    JpgSourceManager &source = SourceOf(info);
    ImageStream &stream = *source.stream;
    int32_t got = 0;
    if (stream.read != nullptr) {
        got = stream.read(stream.user, source.buffer, static_cast<int32_t>(kJpgInputBlock));
    }
    // The count is unsigned. Nothing delivered is the end of the data, and so is
    // a count above what was asked for: the buffer cannot hold more, and a host
    // that reports more is not to be trusted with the rest either.
    const uint32_t count = static_cast<uint32_t>(got);
    if (count == 0 || count > kJpgInputBlock) ERREXIT(info, JERR_INPUT_EMPTY);
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = count;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    JpgSourceManager &source = SourceOf(info);
    if (count <= 0) return;
    const auto wanted = static_cast<unsigned long>(count);
    if (wanted <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += wanted;
        source.manager.bytes_in_buffer -= wanted;
        return;
    }
    // libjpeg skips at most one marker segment (under 64 KiB) at a time, so
    // the distance always fits the seek's signed 32-bit offset.
    const unsigned long distance = wanted - source.manager.bytes_in_buffer;
    ImageStream &stream = *source.stream;
    if (stream.seek != nullptr) stream.seek(stream.user, static_cast<int32_t>(distance), 1);
    source.manager.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr info) { ReleaseSourceBuffer(SourceOf(info)); }

}  // namespace

void InitSourceManager(JpgSourceManager &source, ImageStream *stream) {
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.manager.init_source = InitSource;
    source.manager.fill_input_buffer = FillInputBuffer;
    source.manager.skip_input_data = SkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = TermSource;
    source.stream = stream;
    source.buffer = nullptr;
}

void ReleaseSourceBuffer(JpgSourceManager &source) {
    delete[] source.buffer;
    source.buffer = nullptr;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
}

}  // namespace Pavo::Image
