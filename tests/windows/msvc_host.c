/* A Visual C++ host, as a Windows developer builds one against the zip:
 * compiled by clang for the MSVC target and linked by lld-link against
 * lib/pvimage.lib alone (and kernel32), then run under Wine beside
 * pvimage.dll. Debian ships no Visual C++ runtime, so it has none: an entry
 * point of its own, kernel32 for output and exit, and the memset and memcpy
 * the compiler may call.
 *
 * It writes a small image as PNG and as BMP inside a container whose record
 * it fills itself, reads both back and compares the pixels and the record.
 * tests/windows/zip_test.sh builds it twice: as it is, and with PV_HOST_PACK2
 * and /Gz, the header included under #pragma pack(push, 2) and stdcall as the
 * default convention; the header pins the records' layout and the calling
 * convention, so both agree with the DLL. */
#include <stddef.h>

#if defined(PV_HOST_PACK2)
#pragma pack(push, 2)
#endif
#include "pvimage.h"
#if defined(PV_HOST_PACK2)
#pragma pack(pop)
#endif

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long count,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

/* What the C runtime would give: the compiler may call these for records. */
void *memset(void *to, int value, size_t count) {
    volatile unsigned char *p = (volatile unsigned char *)to;
    while (count-- > 0) *p++ = (unsigned char)value;
    return to;
}

void *memcpy(void *to, const void *from, size_t count) {
    volatile unsigned char *p = (volatile unsigned char *)to;
    const unsigned char *q = (const unsigned char *)from;
    while (count-- > 0) *p++ = *q++;
    return to;
}

static void Say(const char *text) {
    unsigned long length = 0, written = 0;
    while (text[length] != '\0') ++length;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, NULL);
}

/* The host's stream: a fixed buffer with a position. */
typedef struct Memory {
    uint8_t *bytes;
    uint32_t size;
    uint32_t capacity;
    uint32_t position;
} Memory;

static int32_t PV_CALL MemoryRead(void *user, void *buffer, int32_t count) {
    Memory *m = (Memory *)user;
    uint32_t n = 0;
    while (count > 0 && m->position < m->size && n < (uint32_t)count) {
        ((uint8_t *)buffer)[n++] = m->bytes[m->position++];
    }
    return (int32_t)n;
}

static int32_t PV_CALL MemoryWrite(void *user, const void *buffer, int32_t count) {
    Memory *m = (Memory *)user;
    int32_t n = 0;
    for (; n < count && m->position < m->capacity; ++n) m->bytes[m->position++] = ((const uint8_t *)buffer)[n];
    if (m->position > m->size) m->size = m->position;
    return n;
}

static uint32_t PV_CALL MemoryTell(void *user) { return ((Memory *)user)->position; }

static int32_t PV_CALL MemorySeek(void *user, int32_t offset, int32_t origin) {
    Memory *m = (Memory *)user;
    int64_t target = origin == 0 ? offset : (int64_t)m->position + offset;
    if (target < 0 || target > (int64_t)m->size) return -1;
    m->position = (uint32_t)target;
    return 0;
}

enum { kWidth = 4, kHeight = 3, kPitch = 4 * kWidth };
static uint8_t source[kPitch * kHeight];
static uint8_t decoded[kPitch * kHeight];
static uint8_t encoded[1 << 16];

/* Writes `source` as `kind` (in a container when `container` is given), reads
 * it back into `decoded` and compares; 1 when everything agrees. */
static int RoundTrip(int32_t kind, const QbxInfo *container) {
    Memory memory = {encoded, 0, sizeof encoded, 0};
    ImageStream stream = {MemoryRead, MemoryWrite, MemoryTell, MemorySeek, NULL, &memory};
    EncodeContext encode;
    DecodeContext decode;
    int same = 1, i;

    if (pvCreateEncoder(&encode) != 1) return 0;
    encode.stream = &stream;
    encode.kind = kind;
    encode.width = kWidth;
    encode.height = kHeight;
    encode.pixels = source;
    encode.pitch = kPitch;
    encode.qbxInfo = container;
    if (pvWriteImageFrame(&encode) != 1) return 0;
    pvDestroyEncoder(&encode);

    memory.position = 0;
    if (pvCreateDecoder(&decode) != 1) return 0;
    decode.stream = &stream;
    if (pvReadImageInfo(&decode) != 1 || decode.width != kWidth || decode.height != kHeight) same = 0;
    if (same) {
        decode.pitch = kPitch;
        decode.pixels = decoded;
        same = pvReadImageFrame(&decode, 0) == 1;
    }
    for (i = 0; same && i < kPitch * kHeight; ++i) same = decoded[i] == source[i];
    if (same && container != NULL) {
        const QbxInfo *read = decode.qbxInfo;
        same = read != NULL && read->userValue1 == container->userValue1 && read->userValue2 == container->userValue2 &&
               read->nineLeft == container->nineLeft && read->nineBottom == container->nineBottom &&
               read->key[3] == container->key[3] && read->uvCount == 1 &&
               read->uvRects[0].right == container->uvRects[0].right &&
               read->uvRects[0].bottom == container->uvRects[0].bottom;
    }
    pvDestroyDecoder(&decode);
    return same;
}

int __cdecl HostMain(void) {
    QbxRect rect = {0, 0, kWidth, kHeight - 1};
    QbxInfo container;
    int i, failures = 0;

    for (i = 0; i < kPitch * kHeight; ++i) source[i] = (uint8_t)(i % 4 == 3 ? 255 : 17 * i);
    memset(&container, 0, sizeof container);
    container.userValue1 = 7;
    container.userValue2 = 9;
    container.nineLeft = 1;
    container.nineBottom = 2;
    container.key[3] = 0x5A;
    container.uvCount = 1;
    container.uvRects = &rect;

    if (!RoundTrip(PV_KIND_PNG, NULL)) {
        Say("msvc_host: the PNG round trip failed\r\n");
        ++failures;
    }
    if (!RoundTrip(PV_KIND_BMP, &container)) {
        Say("msvc_host: the BMP round trip in a container failed\r\n");
        ++failures;
    }
    if (failures == 0) Say("msvc_host: PNG and BMP in a container round-trip\r\n");
    ExitProcess(failures == 0 ? 0 : 1);
    return 0;
}
