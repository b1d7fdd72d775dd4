/* A C99 host: includes the public header and calls the decoder functions
 * through an ImageStream over a memory buffer. */
#include <stdio.h>
#include <string.h>

#include "pvimage.h"

typedef struct Memory {
    const unsigned char *data;
    uint32_t size;
    uint32_t position;
} Memory;

static int32_t MemoryRead(void *user, void *buffer, int32_t count) {
    Memory *m = (Memory *)user;
    uint32_t left = m->size - m->position;
    uint32_t n = (uint32_t)count < left ? (uint32_t)count : left;
    memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return (int32_t)n;
}

static uint32_t MemoryTell(void *user) { return ((Memory *)user)->position; }

static int32_t MemorySeek(void *user, int32_t offset, int32_t origin) {
    Memory *m = (Memory *)user;
    int64_t target = origin == 0 ? offset : (int64_t)m->position + offset;
    if (target < 0 || target > (int64_t)m->size) return -1;
    m->position = (uint32_t)target;
    return 0;
}

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                 \
        }                                                             \
    } while (0)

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
    CHECK(memory.position == 0);
    pvDestroyDecoder(&context);
    CHECK(context.state == 2 && context.stream == NULL);
    puts("C host: ok");
    return 0;
}
