/* Decodes frame 0 of any image the library reads and writes it as a BMP.
 * Every byte goes through an ImageStream over a C FILE*.
 * Usage: decode_to_bmp IN OUT.bmp */
#include <pvimage.h>
#include <stdio.h>
#include <stdlib.h>

static int32_t FileRead(void *user, void *buffer, int32_t count) {
    return (int32_t)fread(buffer, 1, (size_t)count, (FILE *)user);
}

static int32_t FileWrite(void *user, const void *buffer, int32_t count) {
    return (int32_t)fwrite(buffer, 1, (size_t)count, (FILE *)user);
}

static uint32_t FileTell(void *user) { return (uint32_t)ftell((FILE *)user); }

/* The library uses origin 0 (from the start) and 1 (from here) only. */
static int32_t FileSeek(void *user, int32_t offset, int32_t origin) {
    return fseek((FILE *)user, offset, origin == 0 ? SEEK_SET : SEEK_CUR);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s IN OUT.bmp\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    if (in == NULL) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    ImageStream input = {FileRead, NULL, FileTell, FileSeek, NULL, in};

    DecodeContext decode;
    pvCreateDecoder(&decode);
    decode.stream = &input;
    int ok = pvReadImageInfo(&decode);
    /* The size is what the header claims and may exceed anything a frame
     * request decodes (a BMP may claim 2147483647 x 16383): check it before
     * allocating, and compute the buffer size in size_t. */
    const int sized = ok && decode.width >= 1 && decode.width <= PV_MAX_DIMENSION && decode.height >= 1 &&
                      decode.height <= PV_MAX_DIMENSION;
    uint8_t *pixels = NULL;
    if (sized) {
        /* The buffer is the host's: 4 bytes per pixel, BGRA, top row first. */
        decode.pitch = 4 * decode.width;
        pixels = malloc((size_t)decode.pitch * (size_t)decode.height);
        decode.pixels = pixels;
        ok = pixels != NULL && pvReadImageFrame(&decode, 0);
    }
    const int32_t width = decode.width, height = decode.height, pitch = decode.pitch;
    pvDestroyDecoder(&decode); /* releases everything the decoder made */
    fclose(in);
    if (ok && !sized) {
        fprintf(stderr, "cannot read %s: its size %ld x %ld is outside 1 to %d on a side\n", argv[1], (long)width,
                (long)height, PV_MAX_DIMENSION);
        return 1;
    }
    if (!ok) {
        fprintf(stderr, "cannot read %s: not an image this library decodes\n", argv[1]);
        free(pixels);
        return 1;
    }

    FILE *out = fopen(argv[2], "wb");
    ImageStream output = {NULL, FileWrite, FileTell, FileSeek, NULL, out};
    EncodeContext encode;
    pvCreateEncoder(&encode);
    encode.stream = &output;
    encode.kind = PV_KIND_BMP;
    encode.width = width;
    encode.height = height;
    encode.pixels = pixels;
    encode.pitch = pitch;
    ok = out != NULL && pvWriteImageFrame(&encode);
    pvDestroyEncoder(&encode);
    if (out != NULL && fclose(out) != 0) ok = 0;
    free(pixels);
    if (!ok) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    printf("%s: %d x %d written to %s\n", argv[1], width, height, argv[2]);
    return 0;
}
