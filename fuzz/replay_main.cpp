// The plain-program form of a fuzz target: runs the target once on every file
// named on the command line (folders are walked), so corpora and regression
// files can be replayed without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            files = pvtest::FilesBelow(argv[i]);
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto &file : files) {
            const std::vector<uint8_t> bytes = pvtest::ReadFile(file);
            // An empty vector's data() may be null; the target gets a valid pointer.
            const uint8_t empty = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
            ++count;
        }
    }
    std::printf("%s: replayed %zu inputs\n", argv[0], count);
    return 0;
}
