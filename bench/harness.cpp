/*
 * Turns a group, a name and a prepare function into a Google Benchmark entry, and keeps the inputs
 * that cases share. main registers the formats first, then lets the library parse its flags and
 * run the entries; only inside a run does prepare build the operation to be timed or measured for
 * peak memory. Pictures and byte strings live in two process-wide maps filled on first request.
 * Nothing here takes a lock, so the maps must be used from one thread at a time.
 */
#include "harness.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "peak_memory.h"

namespace pvbench {
namespace {

// Calls make only when the key is missing; if make throws, nothing is stored and the next request
// tries again. Entries are never erased or replaced, so the returned reference stays valid for
// later use.
template <typename T>
const T &Once(std::map<std::string, std::unique_ptr<T>> &cache, const std::string &key,
              const std::function<T()> &make) {
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, std::make_unique<T>(make())).first;
    return *found->second;
}

std::map<std::string, std::unique_ptr<Picture>> &Pictures() {
    static std::map<std::string, std::unique_ptr<Picture>> pictures;
    return pictures;
}

std::map<std::string, std::unique_ptr<Bytes>> &Files() {
    static std::map<std::string, std::unique_ptr<Bytes>> files;
    return files;
}

}  // namespace

const Picture &PhotoOf(int32_t side) {
    return Once<Picture>(Pictures(), "photo" + std::to_string(side), [&] { return MakePhoto(side, side); });
}

const Picture &GraphicOf(int32_t side) {
    return Once<Picture>(Pictures(), "graphic" + std::to_string(side), [&] { return MakeGraphic(side, side); });
}

// The key alone decides the result: a second call with the same key and a different make gets the
// first bytes, so whatever affects the bytes belongs in the key.
const Bytes &Cached(const std::string &key, const std::function<Bytes()> &make) {
    return Once<Bytes>(Files(), key, make);
}

const std::vector<int32_t> &Sides() {
    static const std::vector<int32_t> sides = {512, 2048, 4096};
    return sides;
}

std::filesystem::path CorpusDir() {
    // A non-empty variable wins without a check that the directory exists; with a wrong path
    // ForEachCorpusFile simply finds no files.
    if (const char *env = std::getenv("PVIMAGE_CORPUS"); env != nullptr && *env != 0) return env;
    const std::filesystem::path beside = std::filesystem::path(PVIMAGE_SOURCE_DIR) / ".." / "shared" / "corpus";
    std::error_code error;
    // The error_code overload returns false for a missing directory instead of throwing, so the
    // search can go on.
    if (std::filesystem::is_directory(beside, error)) return std::filesystem::canonical(beside, error);
    const std::filesystem::path shared = "/work/shared/corpus";
    return std::filesystem::is_directory(shared, error) ? shared : std::filesystem::path();
}

// Copies raw bytes without skipping whitespace. A file that cannot be opened gives an empty
// result, not an error.
Bytes ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ForEachCorpusFile(std::initializer_list<const char *> names,
                       const std::function<void(const std::filesystem::path &, const Bytes &)> &use) {
    const std::filesystem::path corpus = CorpusDir();
    if (corpus.empty()) return;
    for (const char *name : names) {
        const std::filesystem::path path = corpus / name;
        if (!std::filesystem::exists(path)) continue;
        // The full path is the key, and the bytes stay cached, so use may keep a reference for a
        // case that runs later.
        use(path, Cached(path.string(), [&] { return ReadFile(path); }));
    }
}

void AddCase(const std::string &group, const std::string &who, std::function<CaseSize()> size, Prepare prepare) {
    // Both functions are captured by value because the body runs after AddCase has returned. The
    // library may enter the body several times while it settles the iteration count, and prepare
    // is called again each time, so costly inputs should come from the cache.
    benchmark::RegisterBenchmark((group + "/" + who).c_str(),
                                 [size, prepare](benchmark::State &state) {
                                     std::string why = "not available";
                                     Operation operation = prepare(why);
                                     if (!operation) {
                                         state.SkipWithError(why.c_str());
                                         return;
                                     }
                                     // One untimed run checks the case and warms the caches.
                                     if (!operation()) {
                                         state.SkipWithError("the operation failed");
                                         return;
                                     }
                                     for (auto _ : state) {
                                         if (!operation()) {
                                             state.SkipWithError("the operation failed");
                                             break;
                                         }
                                     }
                                     const CaseSize counted = size();
                                     const auto iterations = static_cast<double>(state.iterations());
                                     // The library divides the total by the measured time: 262144
                                     // pixels (512 x 512) run 300 times in 0.6 s give about 131
                                     // million a second.
                                     state.counters["pixels/s"] = benchmark::Counter(
                                         static_cast<double>(counted.pixels) * iterations, benchmark::Counter::kIsRate);
                                     state.SetBytesProcessed(static_cast<int64_t>(counted.bytes * iterations));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
}

void AddMemoryCase(const std::string &group, const std::string &who, int64_t output, Prepare prepare) {
    benchmark::RegisterBenchmark((group + "/" + who).c_str(),
                                 [output, prepare](benchmark::State &state) {
                                     std::string why = "not available";
                                     Operation operation = prepare(why);
                                     if (!operation) {
                                         state.SkipWithError(why.c_str());
                                         return;
                                     }
                                     int64_t extra = 0;
                                     for (auto _ : state) {
                                         // Read after prepare and before the operation: with 16
                                         // MiB in use here and a peak of 20 MiB, extra is 4 MiB.
                                         // Each pass overwrites extra, so the last one is
                                         // reported.
                                         const int64_t before = BytesInUse();
                                         ResetPeak();
                                         if (!operation()) {
                                             state.SkipWithError("the operation failed");
                                             break;
                                         }
                                         extra = PeakBytes() - before;
                                     }
                                     // The output buffer is allocated before the measurement: the peak is
                                     // what the decoder needs beyond it.
                                     constexpr double kMiB = 1024.0 * 1024.0;
                                     state.counters["extra_MiB"] = static_cast<double>(extra) / kMiB;
                                     state.counters["output_MiB"] = static_cast<double>(output) / kMiB;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->Repetitions(1);
}

}  // namespace pvbench

// Registration must come before RunSpecifiedBenchmarks, which runs only what is known by then.
// Initialize takes the flags it understands out of argv; leftovers end the program with 1 before
// any case runs.
int main(int argc, char **argv) {
    // TurboJPEG 2 reads this variable: optimised Huffman tables for its encoder,
    // as the library's JPEG writer makes.
    setenv("TJ_OPTIMIZE", "1", 1);
    pvbench::RegisterBmp();
    pvbench::RegisterPng();
    pvbench::RegisterJpeg();
    pvbench::RegisterGif();
    pvbench::RegisterMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
