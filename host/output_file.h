// An output file that appears under its name only when it is complete: the
// bytes go to a temporary file in the same folder, which commit() renames.
// A file that is never committed is removed, also when SIGINT, SIGTERM or
// SIGHUP ends the tool, so a failed or interrupted conversion leaves nothing
// half-written behind. The path "-" collects the bytes in memory and writes
// them to standard output on commit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "errors.h"
#include "file_stream.h"
#include "memory_stream.h"
#include "platform.h"

namespace pvhost {

// The temporary name of an output called `name` (no folder): ".NAME.tmp-"
// and `digits`, or ".NAME.tmp-TOKEN-" and `digits` for a batch whose token
// is `token`, with NAME cut short where the whole form would be longer than
// `name` itself and than 64 bytes, so that the temporary name fits wherever
// the final name fits.
std::string TemporaryName(const std::string &name, const std::string &token, const std::string &digits);

// Whether `entry` is a temporary name that writing `name` gives (the form
// above, with any digits), and the batch token it carries ("" for none).
bool IsTemporaryOf(const std::string &entry, const std::string &name, std::string &token);

// A token for one batch's temporary names: 8 random letters and digits, so
// that a batch tells its own temporaries from another's in one folder.
std::string NewBatchToken();

// The steps of a batch job, in order, for a test to act between them (swap
// a link in for a folder, a FIFO for an input): a host passes an observer,
// the job calls it at each step.
enum class JobStep {
    Started,           // before the input is opened
    Decoded,           // the frame decoded, before the output's folder is opened
    FolderOpened,      // before the temporary file is created
    TemporaryCreated,  // before anything is written
    Written,           // before the temporary is renamed
};
using JobStepObserver = std::function<void(JobStep)>;

// For the tool's tests: when PVIMAGE_STOP_AT_STEP names a step ("started",
// "decoded", "folder-opened", "temporary-created", "written"), an observer
// that stops the process there (SIGSTOP) until it is continued, so that a
// test can change the folders between two steps of a job without racing
// it. Null otherwise, and on Windows.
JobStepObserver StopAtStepFromEnvironment();

// Where an output goes: a path followed as given, or a batch job's output,
// which is written only inside the batch's output folder: the folder below
// it is reached one name at a time without following a link (see
// platform::ConfinedFolder), however the folders change while the job runs.
struct OutputPlace {
    std::string path;  // the output's path, as messages name it
    bool confined = false;
    std::string outputFolder;  // followed as named
    std::string folder;        // below it, "" for the output folder itself
    std::string token;         // the batch's, in the temporary's name
    JobStepObserver steps;     // null: none
};

// "cannot write OUTPUT: LINK is a symbolic link; outputs stay inside FOLDER".
HostError OutputLinkRefused(const std::string &output, const std::string &link, const std::string &outputFolder);

class OutputFile {
public:
    // Throws HostError when the temporary file cannot be created.
    explicit OutputFile(const std::string &path);
    // The same for a batch job's output; a folder on the way that is a link
    // is refused with the reason.
    explicit OutputFile(const OutputPlace &place);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    static bool IsStandardOutput(const std::string &path) { return path == "-"; }
    // How messages name an output: its path, or "standard output".
    static std::string NameOf(const std::string &path) { return IsStandardOutput(path) ? "standard output" : path; }

    ImageStream *stream() { return file_ ? file_->stream() : memory_->stream(); }
    // True when a write stored fewer bytes than it was given: the reason an
    // encoder request failed is then the disk, not the image.
    bool writeFell() const { return file_ && file_->writeFell(); }
    // Puts the bytes in place: renames the temporary file to the final name,
    // or writes standard output. Throws HostError when the data did not
    // reach the disk.
    void commit();

private:
    void step(JobStep step) const {
        if (steps_) steps_(step);
    }

    void openPath();

    std::string path_;
    std::string name_;  // in its folder, for a batch job's output
    JobStepObserver steps_;
    platform::TemporaryFile temporary_;  // declared first: removed after the file is closed
    std::unique_ptr<FileStream> file_;
    std::unique_ptr<MemoryStream> memory_;
};

}  // namespace pvhost
