#include "codecs/jpg_destination.h"

#include <jerror.h>

#include <new>

#include "core/stream_io.h"

namespace Pavo::Image {
namespace {

// `dest` points at the first member of a JpgDestinationManager.
JpgDestinationManager &DestinationOf(j_compress_ptr info) {
    return *reinterpret_cast<JpgDestinationManager *>(info->dest);
}

void Rewind(JpgDestinationManager &destination) {
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = kJpgOutputBlock;
}

void InitDestination(j_compress_ptr info) { Rewind(DestinationOf(info)); }

// Hands `count` bytes of the buffer to the host. A block the host did not
// store whole is a fatal error: the compression stops there and the writer
// reports failure instead of a file that is not all in the stream.
void Flush(j_compress_ptr info, JpgDestinationManager &destination, uint32_t count) {
    if (!StreamIO(*destination.stream).writeAll(destination.buffer, count)) ERREXIT(info, JERR_FILE_WRITE);
}

// libjpeg calls this only when the buffer is full, so the whole block goes out.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    JpgDestinationManager &destination = DestinationOf(info);
    Flush(info, destination, kJpgOutputBlock);
    Rewind(destination);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpgDestinationManager &destination = DestinationOf(info);
    const size_t used = kJpgOutputBlock - destination.manager.free_in_buffer;
    if (used > 0) Flush(info, destination, static_cast<uint32_t>(used));
}

}  // namespace

bool InitDestinationManager(JpgDestinationManager &destination, ImageStream *stream) {
    destination.manager.init_destination = InitDestination;
    destination.manager.empty_output_buffer = EmptyOutputBuffer;
    destination.manager.term_destination = TermDestination;
    destination.stream = stream;
    destination.buffer = new (std::nothrow) uint8_t[kJpgOutputBlock];
    Rewind(destination);
    return destination.buffer != nullptr;
}

void ReleaseDestinationBuffer(JpgDestinationManager &destination) {
    delete[] destination.buffer;
    destination.buffer = nullptr;
    destination.manager.next_output_byte = nullptr;
    destination.manager.free_in_buffer = 0;
}

}  // namespace Pavo::Image
