// libjpeg reports fatal errors by calling error_exit, which must not return.
// This error manager turns that call into a jump back to a recovery point, so
// every libjpeg operation ends as a plain false.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace Pavo::Image {

struct JpgErrorManager {
    jpeg_error_mgr manager;  // first, so libjpeg's `err` pointer reaches the jump
    std::jmp_buf recovery;
};

// Sets up libjpeg's standard handling with error_exit replaced by the jump
// and output_message by a function that drops the text: the library never
// prints. Returns the pointer to store in
// a compressor's or decompressor's `err`.
jpeg_error_mgr *InitErrorManager(JpgErrorManager &errors);

// Runs `step(argument)` with the recovery point armed. False when libjpeg
// raised a fatal error inside the step. Whatever the step leaves behind is the
// caller's to clean up; the step itself must keep only objects without
// destructors on its stack, since the jump skips them.
bool RunGuarded(JpgErrorManager &errors, void (*step)(void *), void *argument);

}  // namespace Pavo::Image
