// What an image file's own header says, read by the tool from the first
// bytes: the details the library's records leave out (PNG bit depth and
// colour type, JPEG coding and subsampling, BMP bit count and compression,
// GIF loop count), and what looks damaged or unsupported in it. Every read is
// bounded and every field is checked against the file's size, so a hostile
// header costs a few small reads at most.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace pvhost {

// Reads up to `count` bytes at `offset` into `into` and says how many.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t *into, size_t count)>;

struct HeaderFacts {
    // What the library's signature test makes of the first bytes: "QBX",
    // "PNG", "JPEG", "BMP", "GIF", or "unknown" (also for fewer than 8 bytes).
    std::string format = "unknown";
    uint64_t fileSize = 0;
    // The tool read the header to its end and found nothing wrong with it.
    bool sound = false;
    // What is damaged or not decoded, for people ("an OS/2 1.x header",
    // "12-bit samples"); empty when nothing is known.
    std::string note;
    // What the header says, named as `info` prints it.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // A container's embedded image.
    std::shared_ptr<const HeaderFacts> embedded;

    // The image that the library ends up decoding: this one, or the one
    // inside the container(s).
    const HeaderFacts &innermost() const { return embedded ? embedded->innermost() : *this; }
};

// The facts of the `size` bytes that `read` reaches.
HeaderFacts ReadHeaderFacts(const ReadAt &read, uint64_t size);

// The library's signature test on the first `count` bytes of a stream.
std::string SniffFormat(const uint8_t *bytes, size_t count);

}  // namespace pvhost
