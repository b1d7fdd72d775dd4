// An output file that appears under its name only when it is complete: the
// bytes go to a temporary file in the same folder, which commit() renames.
// A file that is never committed is removed, so a failed conversion leaves
// nothing half-written behind.
#pragma once

#include <string>

#include "file_stream.h"

namespace pvtool {

class OutputFile {
public:
    // Throws ToolError when the temporary file cannot be created.
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    ImageStream *stream() { return file_.stream(); }
    // Closes the temporary file and renames it to the final name; throws
    // ToolError when the data did not reach the disk.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    FileStream file_;
    bool committed_ = false;
};

}  // namespace pvtool
