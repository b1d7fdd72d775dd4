// Which files a batch conversion reads and which it writes: the inputs
// named, with each folder replaced by the images in it (its subfolders too
// with `recursive`), each written into the output folder under its own name
// and the new extension. The tool and the Python module plan the same way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "input_bytes.h"
#include "name_folding.h"
#include "output_file.h"
#include "platform.h"

namespace pvhost {

// How a face names the options its batch messages suggest: "--recursive"
// (the tool's command line), "recursive=True" (the Python module's
// keywords). A name left empty leaves its hint out.
struct BatchOptionNames {
    std::string recursive, keepExtension, followLinks;
};

struct BatchOptions {
    std::string outputFolder;
    std::string suffix;  // the output extension with its dot: ".png"
    bool recursive = false;
    // "a.png" writes "a.png.bmp" rather than "a.bmp", so that inputs that
    // differ only in their extension write different files.
    bool keepExtension = false;
    // For the clash message that suggests `keepExtension`.
    BatchOptionNames names;
    // An output present under its final name is left as it is and counted,
    // not written again. Outputs appear under their final name only when
    // complete, so a present one is a finished one.
    bool skipExisting = false;
    // Symbolic links to files inside a folder are converted, not skipped.
    bool followLinks = false;
};

struct BatchJob {
    std::string input;
    std::string output;
    std::string folder;  // the output's folder below the output folder; "" for that folder itself
    // Found by listing a folder: the input must still be the regular file
    // the plan saw, with this identity, when its turn comes. An input named
    // by the caller may be anything that reads (a pipe, a device).
    bool listed = false;
    platform::FileIdentity identity;
};

struct BatchPlan {
    std::vector<BatchJob> jobs;  // in name order within each folder
    // Left out of the folders: files whose first bytes are no image
    // signature (a README, checksums), subfolders without `recursive`, and
    // symbolic links: links to folders always (they could lead back up),
    // links to files unless `followLinks`.
    size_t notImages = 0;
    size_t folders = 0;
    size_t folderLinks = 0;
    size_t fileLinks = 0;
    // Outputs left as they were under `skipExisting`.
    size_t existing = 0;
    // In the names of this batch's temporary files, so that two batches
    // writing into one folder tell theirs apart.
    std::string token;
};

// Plans a batch before anything is written. The paths it builds keep the
// form of the inputs and the output folder as given (a share, a "\\?\"
// prefix, the separators typed) and join names to them with the platform's
// separator ('\' on Windows), as platform::PathText does. Hidden files and folders are left out without counting; links
// named in `inputs` are followed like the files and folders they lead to.
// Throws HostError when a folder cannot be read, when two inputs would
// write the same output (naming both), or when an output's folder below
// the output folder is a symbolic link: the output folder as named is
// followed, but nothing is written through a link below it.
BatchPlan PlanBatch(const std::vector<std::string> &inputs, const BatchOptions &options);

// What the plan left out, as the batch's closing line tells it: "; skipped
// 2 existing outputs, 1 file that is not an image, 1 folder (--recursive
// converts it), 1 link to a folder, 2 links to files (--follow-links
// follows them)", with the options as `names` spells them; "" when nothing
// was left out.
std::string SkippedText(const BatchPlan &plan, const BatchOptionNames &names);

// Throws HostError "no images to convert" and SkippedText when the plan
// has no job and found no output already there (which would be a batch
// done already).
void CheckBatchHasWork(const BatchPlan &plan, const BatchOptionNames &names);

// The batch's closing line, after `attempted` jobs of which `failed`
// failed in `seconds`: "converted 3 files into out in 0.04 s" or "2 of 5
// files failed, in 0.03 s", then `skipped` (SkippedText).
std::string BatchSummary(size_t attempted, size_t failed, double seconds, const std::string &outputFolder,
                         const std::string &skipped);

// "ran 3 worker threads, not 8: the system would start no more", for a batch
// that got fewer threads than it asked for.
std::string FewerWorkersText(size_t workers, size_t asked);

// The progress line while a batch runs: "3 of 10 done, 1 failed".
std::string BatchProgress(size_t done, size_t total, size_t failed);

// Creates the output folder and the folders below it that the plan's
// outputs go into, each made inside the one above it without following a
// link (a link planted meanwhile is refused), and then compares the outputs
// as each folder compares names (ProbeNameFolding): two that a folder
// blind to case takes for one are refused, naming both inputs, as in the
// plan. Throws HostError.
void CreateOutputFolders(const BatchPlan &plan, const BatchOptions &options);

// What the folder makes of names, found by creating a probe file named with
// `token` in it and looking it up under another case and another Unicode
// form; ext4 decides per folder, so each folder is probed.
NameFolding ProbeNameFolding(const platform::ConfinedFolder &folder, const std::string &token);

// Throws, naming both inputs, when two of the plan's outputs in one folder
// are one name as `foldingOf(folder)` says that folder compares names.
void CheckFoldedClashes(const BatchPlan &plan, const BatchOptions &options,
                        const std::function<NameFolding(const std::string &folder)> &foldingOf);

// Where the job's output goes: inside the output folder only, with the
// batch's token in its temporary's name.
OutputPlace PlaceOf(const BatchJob &job, const BatchOptions &options, const std::string &token,
                    JobStepObserver steps = nullptr);

// The job's input opened as the plan saw it: for a file found by listing a
// folder, without waiting on it, and only when it is still the regular file
// the plan saw; a file named by the caller as any input is. Throws
// HostError with the reason.
InputBytes OpenJobInput(const BatchJob &job);

// Throws HostError when a folder between the output folder and the job's
// output is a symbolic link; for a job to check right before it writes.
void CheckOutputFolders(const BatchJob &job, const BatchOptions &options);

}  // namespace pvhost
