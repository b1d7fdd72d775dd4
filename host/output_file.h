// An output file that appears under its name only when it is complete: the
// bytes go to a temporary file in the same folder, which commit() renames.
// A file that is never committed is removed, also when SIGINT, SIGTERM or
// SIGHUP ends the tool, so a failed or interrupted conversion leaves nothing
// half-written behind. The path "-" collects the bytes in memory and writes
// them to standard output on commit.
#pragma once

#include <memory>
#include <string>

#include "file_stream.h"
#include "memory_stream.h"
#include "platform.h"

namespace pvhost {

// The temporary name of an output called `name` (no folder): ".NAME.tmp-"
// and `digits`, with NAME cut short where the whole form would be longer
// than `name` itself and than 64 bytes, so that the temporary name fits
// wherever the final name fits.
std::string TemporaryName(const std::string &name, const std::string &digits);

class OutputFile {
public:
    // Throws HostError when the temporary file cannot be created.
    explicit OutputFile(const std::string &path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    static bool IsStandardOutput(const std::string &path) { return path == "-"; }
    // How messages name an output: its path, or "standard output".
    static std::string NameOf(const std::string &path) { return IsStandardOutput(path) ? "standard output" : path; }

    ImageStream *stream() { return file_ ? file_->stream() : memory_->stream(); }
    // Puts the bytes in place: renames the temporary file to the final name,
    // or writes standard output. Throws HostError when the data did not
    // reach the disk.
    void commit();

private:
    std::string path_;
    platform::TemporaryFile temporary_;  // declared first: removed after the file is closed
    std::unique_ptr<FileStream> file_;
    std::unique_ptr<MemoryStream> memory_;
};

}  // namespace pvhost
