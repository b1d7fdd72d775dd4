// Writes a sample image that the project makes itself: OUT's extension
// chooses the picture (.bmp a still gradient, .gif a small animation); a
// BMP may be given a size, as the benchmarks do.
#include <cstdio>
#include <cstring>
#include <string>

#include "pvimage.h"
#include "samples.h"

int main(int argc, char **argv) {
    unsigned width = 96, height = 64;
    if (argc < 2 || argc > 3 ||
        (argc == 3 && (std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width < 2 || height < 2 ||
                       width > PV_MAX_DIMENSION || height > PV_MAX_DIMENSION))) {
        std::fprintf(stderr, "usage: %s OUT.bmp [WIDTHxHEIGHT] | OUT.gif\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string extension = path.size() > 4 ? path.substr(path.size() - 4) : "";
    std::vector<uint8_t> file;
    if (extension == ".bmp")
        file = pvsample::MakeBmp(width, height);
    else if (extension == ".gif")
        file = pvsample::MakeGif();
    else {
        std::fprintf(stderr, "cannot write %s: unknown extension (use .bmp or .gif)\n", argv[1]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
