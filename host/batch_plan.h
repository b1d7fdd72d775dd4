// Which files a batch conversion reads and which it writes: the inputs
// named, with each folder replaced by the images in it (its subfolders too
// with --recursive), each written into the output folder under its own name
// and the new extension.
#pragma once

#include <string>
#include <vector>

namespace pvhost {

struct BatchJob {
    std::string input;
    std::string output;
};

struct BatchPlan {
    std::vector<BatchJob> jobs;  // in name order within each folder
    // Left out of the folders: files whose first bytes are no image
    // signature (a README, checksums), and subfolders without --recursive.
    size_t notImages = 0;
    size_t folders = 0;
};

// Paths are joined with "/", which Windows takes as well, so that messages
// name files the same way everywhere. Throws HostError when a folder cannot be read or two inputs would write the
// same output; `suffix` is the output extension with its dot. Hidden files
// and folders are left out without counting.
BatchPlan PlanBatch(const std::vector<std::string> &inputs, const std::string &outputFolder, const std::string &suffix,
                    bool recursive);

}  // namespace pvhost
