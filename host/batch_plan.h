// Which files a batch conversion reads and which it writes: the inputs
// named, with each folder replaced by the images in it (its subfolders too
// with `recursive`), each written into the output folder under its own name
// and the new extension. The tool and the Python module plan the same way.
#pragma once

#include <string>
#include <vector>

namespace pvhost {

struct BatchOptions {
    std::string outputFolder;
    std::string suffix;  // the output extension with its dot: ".png"
    bool recursive = false;
    // "a.png" writes "a.png.bmp" rather than "a.bmp", so that inputs that
    // differ only in their extension write different files.
    bool keepExtension = false;
    // How the caller names `keepExtension`, for the clash message that
    // suggests it.
    std::string keepExtensionOption = "--keep-extension";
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
};

// Plans a batch before anything is written. Paths are joined with "/", which
// Windows takes as well, so that messages name files the same way
// everywhere. Hidden files and folders are left out without counting; links
// named in `inputs` are followed like the files and folders they lead to.
// Throws HostError when a folder cannot be read, when two inputs would
// write the same output (naming both), or when an output's folder below
// the output folder is a symbolic link: the output folder as named is
// followed, but nothing is written through a link below it.
BatchPlan PlanBatch(const std::vector<std::string> &inputs, const BatchOptions &options);

// Creates the folders below the output folder that the plan's outputs go
// into, and checks again that none of them is a symbolic link. Throws
// HostError.
void CreateOutputFolders(const BatchPlan &plan, const BatchOptions &options);

// Throws HostError when a folder between the output folder and the job's
// output is a symbolic link; for a job to check right before it writes.
void CheckOutputFolders(const BatchJob &job, const BatchOptions &options);

}  // namespace pvhost
