/*
 * pvImage: decode BMP, JPEG, PNG, GIF and QBX images into 32-bit BGRA buffers,
 * write BGRA buffers as JPEG, PNG or BMP (optionally inside a QBX container),
 * and play animated GIFs. Every byte passes through host callbacks.
 *
 * The header compiles as C99 and as C++. All records are owned by the host;
 * the library never allocates or frees them. Every field of ImageStream,
 * DecodeContext and EncodeContext is a 32-bit integer or a pointer, so in a
 * 32-bit build each of their fields is one 32-bit word; QbxInfo mixes 8-, 16-
 * and 32-bit fields with pointers. Each record has its natural layout (every
 * field aligned to its own size), whatever packing the host compiles with.
 * Functions and callbacks use the C calling convention (PV_CALL), whatever
 * convention the host compiles with by default.
 *
 * Pixel buffers: 4 bytes per pixel in memory order blue, green, red, alpha;
 * row 0 is the top row; row r starts at pixels + r * pitch. Formats without
 * alpha deliver 255.
 */
#ifndef PVIMAGE_H
#define PVIMAGE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(PVIMAGE_STATIC)
#define PVIMAGE_API
#elif defined(_WIN32)
#if defined(PVIMAGE_BUILDING)
#define PVIMAGE_API __declspec(dllexport)
#else
#define PVIMAGE_API __declspec(dllimport)
#endif
#elif defined(PVIMAGE_BUILDING)
#define PVIMAGE_API __attribute__((visibility("default")))
#else
#define PVIMAGE_API
#endif

/* The calling convention of every function and callback: __cdecl on Windows
 * (a host built with stdcall or fastcall as its default still calls these
 * right, and declares its callbacks PV_CALL), the platform's only one
 * elsewhere. */
#if defined(_WIN32)
#define PV_CALL __cdecl
#else
#define PV_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Largest width and height a frame request decodes and the JPEG and PNG
 * writers accept (the BMP writer takes wider rows), and the largest pitch
 * (4 bytes for each of those pixels).
 * pvReadImageInfo reports the size a header claims, which may exceed these
 * limits (a BMP may claim 2147483647 x 16383); the frame request then fails
 * without writing. Check width and height against PV_MAX_DIMENSION before
 * sizing a buffer from them, and compute its size in size_t. */
#define PV_MAX_DIMENSION 16383
#define PV_MAX_PITCH 65532

/* Largest width and height of a GIF's logical screen on which frames are
 * drawn. A GIF whose screen is larger loads and reports its size, but no
 * frame request draws into it: check pvGetAnimSize (or the width and height
 * from pvReadImageInfo) against PV_MAX_GIF_SCREEN before sizing a buffer. */
#define PV_MAX_GIF_SCREEN 4096

/* Values of EncodeContext.kind. */
#define PV_KIND_RAW 0 /* rawSize bytes from rawData, unchanged */
#define PV_KIND_JPEG 1
#define PV_KIND_PNG 2
#define PV_KIND_BMP 3

/* The records keep their natural layout in a host compiled with other
 * packing (#pragma pack, /Zp, -fpack-struct=N): 8 is at least every field's
 * alignment, so this packing leaves each field where the platform puts it. */
#pragma pack(push, 8)

/* Host byte stream. Every callback receives `user` as its first argument.
 * A host may leave null the callbacks its use never reaches.
 * (Not formatted by clang-format, which takes "int32_t (PV_CALL *read)" for
 * a call.) */
/* clang-format off */
typedef struct ImageStream {
    /* Copy up to count bytes into buffer; return how many were copied (0 at the end). */
    int32_t (PV_CALL *read)(void *user, void *buffer, int32_t count);
    /* Store count bytes from buffer; return how many were stored. A request
     * fails when any write stores fewer than it was given. */
    int32_t (PV_CALL *write)(void *user, const void *buffer, int32_t count);
    /* Current position in bytes from position 0. */
    uint32_t (PV_CALL *tell)(void *user);
    /* origin 0: move to offset; origin 1: move by offset. The result is not examined. */
    int32_t (PV_CALL *seek)(void *user, int32_t offset, int32_t origin);
    /* Never called by the library; wrappers pass a call on unchanged. May be null. */
    int32_t (PV_CALL *aux)(void *user);
    /* Host value passed to every callback. */
    void *user;
} ImageStream;
/* clang-format on */

/* One rectangle of a container's rectangle list, in pixels of the embedded image. */
typedef struct QbxRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} QbxRect;

/* QBX container metadata. Filled by the host for writing; filled and owned by
 * the decoder while decoding (valid until pvDestroyDecoder). */
typedef struct QbxInfo {
    uint16_t userValue1; /* host value, carried unchanged */
    uint16_t userValue2; /* second host value, carried unchanged */
    int32_t nineLeft;    /* nine-grid margins in pixels */
    int32_t nineTop;
    int32_t nineRight;
    int32_t nineBottom;
    uint8_t key[4];      /* four bytes carried unchanged, never interpreted */
    uint16_t uvCount;    /* number of entries in uvRects */
    QbxRect *uvRects;    /* rectangle list */
    uint8_t *extraData;  /* uninterpreted chunks, headers included, in file order */
    int32_t extraLength; /* bytes in extraData */
    uint16_t frameDelay; /* delay of one rectangle frame; 0 for none */
} QbxInfo;

/* One image being decoded. */
typedef struct DecodeContext {
    int32_t width;           /* written by pvReadImageInfo */
    int32_t height;          /* written by pvReadImageInfo; never negative */
    int32_t hasAlpha;        /* 1 when the source has an alpha channel (PNG only) */
    uint32_t animLength;     /* play time of one pass; 0 for still images */
    int32_t frameCount;      /* number of frames; 0 for still images */
    uint32_t *keyFrameTimes; /* frameCount start times, owned by the decoder */
    QbxInfo *qbxInfo;        /* container metadata, owned by the decoder */
    ImageStream *stream;     /* set by the host before pvReadImageInfo */
    uint8_t *pixels;         /* set by the host before pvReadImageFrame */
    int32_t pitch;           /* set by the host: bytes from one row to the next */
    void *decoder;           /* the library's decoder object; opaque */
    int32_t state;           /* 0 fresh, 1 header read, 2 failed or destroyed */
} DecodeContext;

/* Values of DecodeOptions.dct: libjpeg's inverse DCT for JPEG frames. */
#define PV_DCT_FAST 0     /* the fast integer DCT, used when no option is set */
#define PV_DCT_ACCURATE 1 /* the accurate integer DCT: the pixels of most JPEG decoders */

/* Options for one DecodeContext's frame requests, set with pvSetDecodeOptions.
 * The host fills structSize and the options; the library writes the size of
 * the frames they give, and keeps no pointer to the record. Fields added in
 * later versions take 0 as "as before". */
typedef struct DecodeOptions {
    uint32_t structSize;      /* sizeof(DecodeOptions), set by the host */
    int32_t scaleDenominator; /* 1, 2, 4 or 8: JPEG frames at 1/n of each side, rounded up */
    int32_t dct;              /* PV_DCT_FAST or PV_DCT_ACCURATE (JPEG) */
    int32_t frameWidth;       /* written by pvSetDecodeOptions: the frames' width */
    int32_t frameHeight;      /* written by pvSetDecodeOptions: the frames' height */
} DecodeOptions;

/* One encoding request, filled by the host. The library keeps no pointer beyond the call. */
typedef struct EncodeContext {
    ImageStream *stream;    /* destination */
    int32_t kind;           /* PV_KIND_RAW, PV_KIND_JPEG, PV_KIND_PNG or PV_KIND_BMP */
    int32_t width;          /* kinds 1 to 3 */
    int32_t height;         /* kinds 1 to 3 */
    const uint8_t *pixels;  /* kinds 1 to 3: BGRA source rows */
    int32_t pitch;          /* kinds 1 to 3: bytes from one source row to the next */
    const uint8_t *rawData; /* kind 0: bytes written unchanged */
    int32_t rawSize;        /* kind 0: number of bytes at rawData */
    const QbxInfo *qbxInfo; /* non-null: wrap the output in a QBX container */
} EncodeContext;

#pragma pack(pop)

/* Animation handle returned by pvCreateAnim. */
typedef struct PvAnimation PvAnimation;

/* Decoding: 1 on success, 0 on failure. */
PVIMAGE_API int32_t PV_CALL pvCreateDecoder(DecodeContext *context);
PVIMAGE_API int32_t PV_CALL pvReadImageInfo(DecodeContext *context);
PVIMAGE_API int32_t PV_CALL pvReadImageFrame(DecodeContext *context, int32_t frame);
PVIMAGE_API void PV_CALL pvDestroyDecoder(DecodeContext *context);

/* Decode options, in state 1 (after pvReadImageInfo): 1 when the image takes
 * them, 0 otherwise. On success they hold for the context's later frame
 * requests (until the next successful call) and frameWidth x frameHeight is
 * the size of those frames: set the context's width and height to it and size
 * the buffer from it, or the frame request fails. On 0 nothing changes: the
 * context keeps its state and its earlier options, and the record is not
 * written. Refused: a null record, a context not in state 1, an image larger
 * than PV_MAX_DIMENSION on either side, a structSize that is not a multiple of
 * 4 from sizeof(DecodeOptions) to 256 (bytes past the fields known here must
 * be 0), an unknown value, and an option the format does not have. Only JPEG
 * (bare or inside a container) has options, and only before its frame request;
 * every format takes the defaults (scaleDenominator 1, PV_DCT_FAST), which give
 * the size pvReadImageInfo reported. A context never given options decodes as
 * with the defaults. */
PVIMAGE_API int32_t PV_CALL pvSetDecodeOptions(DecodeContext *context, DecodeOptions *options);

/* Encoding: 1 on success, 0 on failure. */
PVIMAGE_API int32_t PV_CALL pvCreateEncoder(EncodeContext *context);
PVIMAGE_API int32_t PV_CALL pvWriteImageFrame(EncodeContext *context);
PVIMAGE_API void PV_CALL pvDestroyEncoder(EncodeContext *context);

/* Animation. Times are in hundredths of a second. Buffers cover the logical
 * screen with a pitch of 4 * width bytes. */
PVIMAGE_API PvAnimation *PV_CALL pvCreateAnim(ImageStream *stream, bool loop);
PVIMAGE_API bool PV_CALL pvReleaseAnim(PvAnimation *anim);
PVIMAGE_API bool PV_CALL pvGetAnimSize(PvAnimation *anim, int32_t *width, int32_t *height);
PVIMAGE_API uint32_t PV_CALL pvGetAnimLength(PvAnimation *anim);
PVIMAGE_API bool PV_CALL pvSetAnimLoop(PvAnimation *anim, bool loop);
PVIMAGE_API int32_t PV_CALL pvGetAnimFrameCount(PvAnimation *anim);
PVIMAGE_API bool PV_CALL pvGetAnimKeyFrameTime(PvAnimation *anim, uint32_t *times, int32_t first, int32_t count);
PVIMAGE_API bool PV_CALL pvUpdateAnim(PvAnimation *anim, uint32_t time, uint8_t *buffer, int32_t pitch);
PVIMAGE_API bool PV_CALL SetAnimCurrFrame(PvAnimation *anim, int32_t frame, uint8_t *buffer, int32_t pitch);
PVIMAGE_API int32_t PV_CALL GetAnimCurrFrame(PvAnimation *anim);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* In a 32-bit build every field is one 32-bit word: field n sits at byte 4n.
 * A negative array size stops the compile when a field is out of place (C99 has
 * no static assertions). */
#if UINTPTR_MAX == 0xFFFFFFFFu
#include <stddef.h>
#define PV_LAYOUT_CHECK(type, field, word) \
    typedef char pv_layout_##type##_##field[(offsetof(type, field) == 4 * (word)) ? 1 : -1]
PV_LAYOUT_CHECK(ImageStream, read, 0);
PV_LAYOUT_CHECK(ImageStream, write, 1);
PV_LAYOUT_CHECK(ImageStream, tell, 2);
PV_LAYOUT_CHECK(ImageStream, seek, 3);
PV_LAYOUT_CHECK(ImageStream, aux, 4);
PV_LAYOUT_CHECK(ImageStream, user, 5);
PV_LAYOUT_CHECK(DecodeContext, width, 0);
PV_LAYOUT_CHECK(DecodeContext, height, 1);
PV_LAYOUT_CHECK(DecodeContext, hasAlpha, 2);
PV_LAYOUT_CHECK(DecodeContext, animLength, 3);
PV_LAYOUT_CHECK(DecodeContext, frameCount, 4);
PV_LAYOUT_CHECK(DecodeContext, keyFrameTimes, 5);
PV_LAYOUT_CHECK(DecodeContext, qbxInfo, 6);
PV_LAYOUT_CHECK(DecodeContext, stream, 7);
PV_LAYOUT_CHECK(DecodeContext, pixels, 8);
PV_LAYOUT_CHECK(DecodeContext, pitch, 9);
PV_LAYOUT_CHECK(DecodeContext, decoder, 10);
PV_LAYOUT_CHECK(DecodeContext, state, 11);
PV_LAYOUT_CHECK(DecodeOptions, structSize, 0);
PV_LAYOUT_CHECK(DecodeOptions, scaleDenominator, 1);
PV_LAYOUT_CHECK(DecodeOptions, dct, 2);
PV_LAYOUT_CHECK(DecodeOptions, frameWidth, 3);
PV_LAYOUT_CHECK(DecodeOptions, frameHeight, 4);
PV_LAYOUT_CHECK(EncodeContext, stream, 0);
PV_LAYOUT_CHECK(EncodeContext, kind, 1);
PV_LAYOUT_CHECK(EncodeContext, width, 2);
PV_LAYOUT_CHECK(EncodeContext, height, 3);
PV_LAYOUT_CHECK(EncodeContext, pixels, 4);
PV_LAYOUT_CHECK(EncodeContext, pitch, 5);
PV_LAYOUT_CHECK(EncodeContext, rawData, 6);
PV_LAYOUT_CHECK(EncodeContext, rawSize, 7);
PV_LAYOUT_CHECK(EncodeContext, qbxInfo, 8);
#undef PV_LAYOUT_CHECK
#endif

#endif /* PVIMAGE_H */
