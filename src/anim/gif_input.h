// The door to giflib: its input callback over a host ImageStream, and opening
// and closing a reader with giflib 5's error arguments.
#pragma once

#include <gif_lib.h>

#include "pvimage.h"

namespace Pavo::Animation {

// giflib's input callback. The reader's UserData is the ImageStream; the
// host's count is handed back unchanged, and giflib treats any count other
// than `length` as a read error.
int StreamInput(GifFileType *reader, GifByteType *bytes, int length);

// Reads the header, the logical screen descriptor and the global colour table
// at the stream's current position; null on failure.
GifFileType *OpenReader(ImageStream *stream);

// Releases the reader and everything giflib allocated for it; null is fine.
void CloseReader(GifFileType *reader);

}  // namespace Pavo::Animation
