// stb_image, compiled here with the benchmark's own flags.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include "stb_image.h"
