// How the benchmark files register their cases. Every case belongs to a group
// (one input, one operation) and names who runs it: "pvimage" or a peer. The
// summary script divides the times inside each group.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "images.h"

namespace pvbench {

// One run of the operation; false when it failed.
using Operation = std::function<bool()>;
// Builds the input and the operation when the case is about to run (so that
// filtered-out cases cost nothing); an empty Operation skips the case, with
// `why` saying what is missing.
using Prepare = std::function<Operation(std::string &why)>;

struct CaseSize {
    int64_t pixels = 0;  // counted for the megapixels-per-second figure
    int64_t bytes = 0;   // counted for the bytes-per-second figure
};

// Registers "group/who". `size` is asked for after prepare, since real files
// know their size only then.
void AddCase(const std::string &group, const std::string &who, std::function<CaseSize()> size, Prepare prepare);

// A peak-memory case: runs the operation once per iteration and reports the
// allocator's high-water mark above where it stood before (the operation's
// output buffer is made by prepare, so it is not counted), next to `output`.
void AddMemoryCase(const std::string &group, const std::string &who, int64_t output, Prepare prepare);

// Generated inputs are made once per process and shared between the cases.
const Picture &PhotoOf(int32_t side);
const Picture &GraphicOf(int32_t side);
const Bytes &Cached(const std::string &key, const std::function<Bytes()> &make);

// The sides of the generated square images.
const std::vector<int32_t> &Sides();

// The shared corpus (../shared/corpus beside the source tree, or
// $PVIMAGE_CORPUS), or an empty path.
std::filesystem::path CorpusDir();
Bytes ReadFile(const std::filesystem::path &path);
// Calls `use` with each of the named corpus files that exists (paths relative
// to the corpus), read once and kept for the whole run.
void ForEachCorpusFile(std::initializer_list<const char *> names,
                       const std::function<void(const std::filesystem::path &, const Bytes &)> &use);

// Per-format registration.
void RegisterBmp();
void RegisterPng();
void RegisterJpeg();
void RegisterGif();
void RegisterMemory();

}  // namespace pvbench
