// An in-memory ImageStream that records every callback the library makes.
// It serves the unit tests, the corpus suites and the fuzz targets alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pvimage.h"

namespace pvtest {

enum class Call { Read, Write, Tell, Seek, Aux };

struct CallRecord {
    Call call;
    int64_t arg1 = 0;  // read/write: count asked; seek: offset
    int64_t arg2 = 0;  // seek: origin
    int64_t result = 0;
    uint32_t before = 0;  // position before the call
    uint32_t after = 0;   // position after the call

    bool operator==(const CallRecord &other) const;
};

std::string ToString(const CallRecord &record);

// The records of expected calls, for pinning a sequence: a read asked for
// `count` bytes at `before` that got `got`; a tell at `at`; a seek with origin
// 0 from `from` to `to`.
inline CallRecord ReadRecord(int64_t count, int64_t got, uint32_t before) {
    return {Call::Read, count, 0, got, before, static_cast<uint32_t>(before + got)};
}
inline CallRecord TellRecord(uint32_t at) { return {Call::Tell, 0, 0, at, at, at}; }
inline CallRecord SeekToRecord(uint32_t to, uint32_t from) { return {Call::Seek, to, 0, 0, from, to}; }

class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    // The ImageStream to hand to the library; its user value points here.
    ImageStream *stream() { return &stream_; }

    const std::vector<uint8_t> &data() const { return data_; }
    std::vector<uint8_t> &data() { return data_; }
    uint32_t position() const { return position_; }
    void setPosition(uint32_t position) { position_ = position; }

    // Fault injection.
    // Reads deliver nothing at or past this position (a stream cut short).
    void truncateReadsAt(uint32_t position) { readLimit_ = position; }
    // No read delivers more than this many bytes.
    void limitReadChunk(uint32_t bytes) { readChunk_ = bytes; }
    // Writes store at most this many more bytes in all, then report short counts.
    void limitWrites(uint32_t bytes) { writeBudget_ = bytes; }
    // Seeks are recorded but do not move the position.
    void refuseSeeks(bool refuse = true) { refuseSeeks_ = refuse; }
    // Reads report this many bytes more than they were asked for (a broken host).
    void overreportReads(int32_t extra) { overreport_ = extra; }

    const std::vector<CallRecord> &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    size_t count(Call call) const;
    // The recorded calls as one line each, for readable test failures.
    std::string describeCalls() const;

private:
    static int32_t Read(void *user, void *buffer, int32_t count);
    static int32_t Write(void *user, const void *buffer, int32_t count);
    static uint32_t Tell(void *user);
    static int32_t Seek(void *user, int32_t offset, int32_t origin);
    static int32_t Aux(void *user);

    std::vector<uint8_t> data_;
    uint32_t position_ = 0;
    uint32_t readLimit_ = UINT32_MAX;
    uint32_t readChunk_ = UINT32_MAX;
    uint64_t writeBudget_ = UINT64_MAX;
    bool refuseSeeks_ = false;
    int32_t overreport_ = 0;
    std::vector<CallRecord> calls_;
    ImageStream stream_{Read, Write, Tell, Seek, Aux, this};
};

}  // namespace pvtest
