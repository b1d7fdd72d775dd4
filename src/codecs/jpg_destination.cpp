#include "codecs/jpg_destination.h"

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

// libjpeg calls this only when the buffer is full, so the whole block goes out.
// The count the host reports is not examined.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    JpgDestinationManager &destination = DestinationOf(info);
    StreamIO(*destination.stream).write(destination.buffer, kJpgOutputBlock);
    Rewind(destination);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpgDestinationManager &destination = DestinationOf(info);
    const size_t used = kJpgOutputBlock - destination.manager.free_in_buffer;
    if (used > 0) StreamIO(*destination.stream).write(destination.buffer, static_cast<uint32_t>(used));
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
