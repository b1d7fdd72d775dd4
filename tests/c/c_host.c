/* A C99 host: includes the public header and calls the decoder functions
 * through an ImageStream over a memory buffer. */
#include <stdio.h>
#include <string.h>

#include "pvimage.h"

/* Runs the decoder from plain C twice: on 16 bytes that are no picture, which must be refused, and
   on a tiny bitmap whose pixels are compared. Each run wraps a byte array in a Memory and passes
   it as the stream's user pointer, so the callbacks share one read position. The calls go in
   order: create the context, attach the stream, read the info, set options, attach pixels and
   pitch, read the frame, destroy. */
typedef struct Memory {
    const unsigned char *data;
    uint32_t size;
    uint32_t position;
} Memory;

/* Near the end the count is cut to what is left: at position 68 of 70, a request for 8 copies 2
   and returns 2. The subtraction cannot wrap because position never passes size. */
static int32_t MemoryRead(void *user, void *buffer, int32_t count) {
    Memory *m = (Memory *)user;
    uint32_t left = m->size - m->position;
    uint32_t n = (uint32_t)count < left ? (uint32_t)count : left;
    memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return (int32_t)n;
}

static uint32_t MemoryTell(void *user) { return ((Memory *)user)->position; }

/* Origin 0 counts from the start, any other value from the current position. The sum is 64-bit so
   that position 10 with offset -20 gives -10 and is refused, not wrapped. Seeking exactly to the
   end is allowed; a refused seek leaves the position alone. */
static int32_t MemorySeek(void *user, int32_t offset, int32_t origin) {
    Memory *m = (Memory *)user;
    int64_t target = origin == 0 ? offset : (int64_t)m->position + offset;
    if (target < 0 || target > (int64_t)m->size) return -1;
    m->position = (uint32_t)target;
    return 0;
}

/* Returns 1 from the enclosing function at the first failure, so it fits only functions where 0
   means success. */
#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                          \
        }                                                                      \
    } while (0)

/* A 2 x 2 24-bit BMP stored bottom-up: the first stored row is the bottom one. */
static const unsigned char kTinyBmp[70] = {
    'B',  'M',  70,   0,    0,    0,    0, 0,    0,    0,    54,   0,    0,    0,        /* file header, pixels at 54 */
    40,   0,    0,    0,    2,    0,    0, 0,    2,    0,    0,    0,    1,    0, 24, 0, /* 40 bytes, 2 x 2, 24 bits */
    0,    0,    0,    0,    16,   0,    0, 0,    0,    0,    0,    0,    0,    0, 0,  0, 0,
    0,    0,    0,    0,    0,    0,    0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0, /* bottom row, blue green red */
    0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0, 0,                                        /* top row */
};

static int DecodeTinyBmp(void) {
    Memory memory = {kTinyBmp, sizeof kTinyBmp, 0};
    ImageStream stream = {MemoryRead, NULL, MemoryTell, MemorySeek, NULL, &memory};
    DecodeContext context;
    DecodeOptions options;
    uint8_t pixels[2 * 2 * 4];

    memset(pixels, 0, sizeof pixels);
    CHECK(pvCreateDecoder(&context) == 1);
    context.stream = &stream;
    CHECK(pvReadImageInfo(&context) == 1);
    CHECK(context.state == 1 && context.width == 2 && context.height == 2 && context.hasAlpha == 0);
    /* A BMP takes the default options only; a refusal leaves the context as it was. */
    memset(&options, 0, sizeof options);
    options.structSize = sizeof options;
    options.scaleDenominator = 2;
    CHECK(pvSetDecodeOptions(&context, &options) == 0 && context.state == 1);
    options.scaleDenominator = 1;
    options.dct = PV_DCT_FAST;
    /* The zeroed frame size must come back filled in as 2 x 2. */
    CHECK(pvSetDecodeOptions(&context, &options) == 1 && options.frameWidth == 2 && options.frameHeight == 2);
    context.pixels = pixels;
    context.pitch = 2 * 4;
    CHECK(pvReadImageFrame(&context, 0) == 1);
    /* Top-left pixel comes from the last stored row; bottom-right from the first. */
    CHECK(pixels[0] == 0xA0 && pixels[1] == 0xB0 && pixels[2] == 0xC0 && pixels[3] == 0xFF);
    /* Byte 12 is row 1 x pitch 8 + column 1 x 4. Alpha is 0xFF although the file stores none. */
    CHECK(pixels[12] == 0x40 && pixels[13] == 0x50 && pixels[14] == 0x60 && pixels[15] == 0xFF);
    /* Unlike the refused options, this failure moves the state to 2, so it comes last. */
    CHECK(pvReadImageFrame(&context, 1) == 0 && context.state == 2);
    pvDestroyDecoder(&context);
    CHECK(context.state == 2 && context.decoder == NULL);
    return 0;
}

int main(void) {
    static const unsigned char kNotAnImage[16] = "not an image...";
    Memory memory = {kNotAnImage, sizeof kNotAnImage, 0};
    ImageStream stream = {MemoryRead, NULL, MemoryTell, MemorySeek, NULL, &memory};
    DecodeContext context;

    CHECK(pvCreateDecoder(NULL) == 0);
    CHECK(pvCreateDecoder(&context) == 1);
    context.stream = &stream;
    CHECK(pvReadImageInfo(&context) == 0);
    CHECK(context.state == 2 && context.decoder == NULL);
    /* The refused data leaves the stream back at its start. */
    CHECK(memory.position == 0);
    pvDestroyDecoder(&context);
    CHECK(context.state == 2 && context.stream == NULL);

    CHECK(DecodeTinyBmp() == 0);
    puts("C host: ok");
    return 0;
}
