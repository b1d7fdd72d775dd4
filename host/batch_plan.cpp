/*
 * Turns the named inputs into a list of conversion jobs, then makes and rechecks the folders those
 * jobs write into. PlanBatch feeds each input to one Planner, which walks folders depth first,
 * works out an output path per file and gathers jobs and skip counts until the finished plan is
 * moved out. Planning only reads the file system; CreateOutputFolders has to follow it, and
 * CheckOutputFolders repeats the link test for a single job. The first error throws, so a caller
 * gets a whole plan or none.
 */
#include "batch_plan.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "errors.h"
#include "header_facts.h"
#include "platform.h"

namespace pvhost {
namespace {

namespace fs = std::filesystem;

// False only for a file that opens and starts with no image signature: a
// file that cannot be read stays in, so that the batch reports why.
bool MayBeImage(const fs::path &path) {
    std::FILE *file = platform::OpenFile(platform::PathText(path), "rb");
    if (file == nullptr) return true;
    uint8_t probe[8];
    const size_t got = std::fread(probe, 1, sizeof probe, file);
    std::fclose(file);
    // Fewer than eight bytes may have been read, so the count goes along with the buffer and the
    // unread rest is never examined.
    return SniffFormat(probe, got) != "unknown";
}

bool IsLink(const fs::path &path) {
    std::error_code error;
    // symlink_status looks at the entry itself, where status would report the link's target. A
    // path that does not exist or cannot be examined counts as no link, so folders not yet created
    // pass.
    return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

// The first folder from the output folder's child down to `folder` below
// it that is a symbolic link, or "". The output folder itself is followed.
std::string LinkBelow(const std::string &outputFolder, const std::string &folder) {
    fs::path at = platform::FilePath(outputFolder);
    // For "a/b" below "out" this tests out/a, then out/a/b. An empty folder has no parts and gives
    // "".
    for (const fs::path &part : platform::FilePath(folder)) {
        at /= part;
        if (IsLink(at)) return platform::PathText(at);
    }
    return "";
}

HostError LinkRefused(const std::string &output, const std::string &link, const std::string &outputFolder) {
    return CannotWrite(output, link + " is a symbolic link; outputs stay inside " + outputFolder);
}

class Planner {
public:
    explicit Planner(const BatchOptions &options) : options_(options) {}

    void addFile(const fs::path &input, const fs::path &relativeFolder) {
        // With suffix ".bmp", sub/a.png becomes sub/a.bmp below the output folder, or
        // sub/a.png.bmp when the extension is kept.
        const fs::path name = options_.keepExtension ? input.filename() : input.stem();
        const std::string folder = platform::PathText(relativeFolder);
        const std::string output =
            platform::PathText(platform::FilePath(options_.outputFolder) / relativeFolder / name) + options_.suffix;
        const std::string source = platform::PathText(input);
        // emplace leaves an earlier entry in place, so on a clash it still holds the first input.
        // This comes before the skipExisting test, so two inputs for one output are refused even
        // when that output is already there.
        const auto written = outputs_.emplace(output, source);
        if (!written.second) throw Clash(output, written.first->second, source);
        // Each relative folder is tested once per plan, however many files it holds.
        if (checkedFolders_.insert(folder).second) {
            const std::string link = LinkBelow(options_.outputFolder, folder);
            if (!link.empty()) throw LinkRefused(output, link, options_.outputFolder);
        }
        std::error_code error;
        // An existing link counts as present too, even a broken one. If the lookup fails, the job
        // stays in the plan.
        if (options_.skipExisting &&
            fs::symlink_status(platform::FilePath(output), error).type() != fs::file_type::not_found && !error) {
            ++plan_.existing;
            return;
        }
        plan_.jobs.push_back({source, output, folder});
    }

    void addFolder(const fs::path &folder, const fs::path &relativeFolder) {
        std::set<fs::path> files, subfolders;  // name order
        std::error_code error;
        // A failed open or increment ends the loop with error set; the check after the loop then
        // throws, so a partly read folder never yields jobs.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path &path = it->path();
            if (platform::PathText(path.filename())[0] == '.') continue;
            std::error_code kind;
            const fs::file_type type = it->symlink_status(kind).type();
            if (type == fs::file_type::directory) {
                subfolders.insert(path);
            } else if (type == fs::file_type::regular) {
                files.insert(path);
            } else if (type == fs::file_type::symlink) {
                // A link could lead anywhere: to a folder above this one, or
                // to a file someone else would not have converted.
                const fs::file_type target = it->status(kind).type();
                // Tested first, so that a link to a folder is counted and not entered even with
                // followLinks.
                if (target == fs::file_type::directory)
                    ++plan_.folderLinks;
                else if (target == fs::file_type::regular && options_.followLinks)
                    files.insert(path);
                else if (!options_.followLinks)
                    ++plan_.fileLinks;
            }
        }
        if (error)
            throw CannotRead(platform::PathText(folder), LowerFirst(error.message()), ErrorKind::File, error.value());
        for (const fs::path &file : files) {
            if (MayBeImage(file))
                addFile(file, relativeFolder);
            else
                ++plan_.notImages;
        }
        for (const fs::path &subfolder : subfolders) {
            if (options_.recursive)
                addFolder(subfolder, relativeFolder / subfolder.filename());
            else
                ++plan_.folders;
        }
    }

    // Leaves the planner's own plan moved from, so it is called once, after the last input.
    BatchPlan take() { return std::move(plan_); }

private:
    HostError Clash(const std::string &output, const std::string &first, const std::string &second) const {
        if (first == second) return CannotWrite(output, first + " is named twice");
        // Names that differ only in their extension stay apart with it kept.
        const bool apart =
            !options_.keepExtension && platform::FilePath(first).filename() != platform::FilePath(second).filename();
        return CannotWrite(output, "both " + first + " and " + second + " would write it" +
                                       (apart ? " (" + options_.keepExtensionOption + " keeps them apart)" : ""));
    }

    // Held by reference, so the options must outlive the planner.
    const BatchOptions &options_;
    std::map<std::string, std::string> outputs_;  // output: the input that writes it
    std::set<std::string> checkedFolders_;
    BatchPlan plan_;
};

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string> &inputs, const BatchOptions &options) {
    Planner planner(options);
    for (const std::string &input : inputs) {
        std::error_code error;
        const fs::path path = platform::FilePath(input);
        // is_directory is false on an error, so a missing path is planned as a file. Files named
        // directly skip the signature test and are not counted in notImages.
        if (fs::is_directory(path, error))
            planner.addFolder(path, fs::path());
        else
            planner.addFile(path, fs::path());
    }
    return planner.take();
}

void CreateOutputFolders(const BatchPlan &plan, const BatchOptions &options) {
    std::error_code error;
    // With no jobs the output folder is not created either.
    if (!plan.jobs.empty()) fs::create_directories(platform::FilePath(options.outputFolder), error);
    if (error) throw CannotWrite(options.outputFolder, LowerFirst(error.message()));
    std::set<std::string> created;
    for (const BatchJob &job : plan.jobs) {
        if (job.folder.empty() || !created.insert(job.folder).second) continue;
        // One level at a time, each checked before anything is made in it,
        // so that a link planted meanwhile is refused, not followed.
        fs::path at = platform::FilePath(options.outputFolder);
        for (const fs::path &part : platform::FilePath(job.folder)) {
            at /= part;
            fs::create_directory(at, error);
            // Tested before the error, so that a link in the way is reported as a link whether or
            // not create_directory failed on it. A folder that already exists is no error.
            if (IsLink(at)) throw LinkRefused(job.output, platform::PathText(at), options.outputFolder);
            if (error) throw CannotWrite(platform::PathText(at), LowerFirst(error.message()));
        }
    }
}

void CheckOutputFolders(const BatchJob &job, const BatchOptions &options) {
    const std::string link = LinkBelow(options.outputFolder, job.folder);
    if (!link.empty()) throw LinkRefused(job.output, link, options.outputFolder);
}

}  // namespace pvhost
