#include "batch_plan.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "errors.h"
#include "header_facts.h"

namespace pvhost {
namespace {

namespace fs = std::filesystem;

// False only for a file that opens and starts with no image signature: a
// file that cannot be read stays in, so that the batch reports why.
bool MayBeImage(const fs::path &path) {
    std::FILE *file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return true;
    uint8_t probe[8];
    const size_t got = std::fread(probe, 1, sizeof probe, file);
    std::fclose(file);
    return SniffFormat(probe, got) != "unknown";
}

class Planner {
public:
    Planner(const std::string &outputFolder, const std::string &suffix, bool recursive)
        : outputFolder_(outputFolder), suffix_(suffix), recursive_(recursive) {}

    void addFile(const fs::path &input, const fs::path &relativeFolder) {
        const std::string output = (fs::path(outputFolder_) / relativeFolder / input.stem()).generic_string() + suffix_;
        if (!outputs_.insert(output).second) throw CannotWrite(output, "two inputs would write this file");
        plan_.jobs.push_back({input.generic_string(), output});
    }

    void addFolder(const fs::path &folder, const fs::path &relativeFolder) {
        std::set<fs::path> files, subfolders;  // name order
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path &path = it->path();
            if (path.filename().string()[0] == '.') continue;
            std::error_code kind;
            // A link to a folder is not followed: it could lead back up.
            if (it->symlink_status(kind).type() == fs::file_type::directory)
                subfolders.insert(path);
            else if (it->is_regular_file(kind))
                files.insert(path);
        }
        if (error)
            throw CannotRead(folder.generic_string(), LowerFirst(error.message()), ErrorKind::File, error.value());
        for (const fs::path &file : files) {
            if (MayBeImage(file))
                addFile(file, relativeFolder);
            else
                ++plan_.notImages;
        }
        for (const fs::path &subfolder : subfolders) {
            if (recursive_)
                addFolder(subfolder, relativeFolder / subfolder.filename());
            else
                ++plan_.folders;
        }
    }

    BatchPlan take() { return std::move(plan_); }

private:
    std::string outputFolder_;
    std::string suffix_;
    bool recursive_;
    std::set<std::string> outputs_;
    BatchPlan plan_;
};

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string> &inputs, const std::string &outputFolder, const std::string &suffix,
                    bool recursive) {
    Planner planner(outputFolder, suffix, recursive);
    for (const std::string &input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error))
            planner.addFolder(input, fs::path());
        else
            planner.addFile(input, fs::path());
    }
    return planner.take();
}

}  // namespace pvhost
