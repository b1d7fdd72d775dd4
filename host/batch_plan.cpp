/*
 * Turns the inputs named by the user into a list of jobs, prepares the folders they write to, and
 * words the messages about the batch. PlanBatch comes first and creates nothing: it walks folders,
 * counts what it skips and refuses two inputs with exactly the same output path.
 * CreateOutputFolders then makes the folders and probes how each compares names, which lets
 * CheckFoldedClashes find clashes that exact comparison misses. After that each job can be checked
 * again, opened and given its output place through the functions at the end. The plan carries the
 * batch token that the probe names are built from.
 */
#include "batch_plan.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "errors.h"
#include "header_facts.h"
#include "name_folding.h"
#include "platform.h"

namespace pvhost {
namespace {

namespace fs = std::filesystem;

// False only for a file that opens and starts with no image signature: a
// file that cannot be read stays in, so that the batch reports why. Opened
// as a job opens it, without waiting on it: a FIFO swapped in for a listed
// file would block a plain open. `identity` is the file's, when it opens.
bool MayBeImage(const fs::path &path, platform::FileIdentity &identity) {
    uint64_t size = 0;
    std::FILE *file = platform::OpenRegularFile(platform::PathText(path), identity, size);
    if (file == nullptr) return true;
    uint8_t probe[8];
    // A file shorter than 8 bytes is judged by the bytes it has: got, not the size of the buffer,
    // goes to the sniffing.
    const size_t got = std::fread(probe, 1, sizeof probe, file);
    std::fclose(file);
    return SniffFormat(probe, got) != "unknown";
}

// The false asks about the path itself, not what it leads to; when followed, a link would show its
// target's type instead.
bool IsLink(const fs::path &path) {
    return platform::FileType(platform::PathText(path), false) == fs::file_type::symlink;
}

// The first folder from the output folder's child down to `folder` below
// it that is a symbolic link, or "". The output folder itself is followed.
std::string LinkBelow(const std::string &outputFolder, const std::string &folder) {
    // For output folder "out" and folder "a/b" this looks at out/a and then out/a/b. An empty
    // folder, as for a file named directly, gives no parts and so no link.
    fs::path at = platform::FilePath(outputFolder);
    for (const fs::path &part : platform::FilePath(folder)) {
        at /= part;
        if (IsLink(at)) return platform::PathText(at);
    }
    return "";
}

HostError LinkRefused(const std::string &output, const std::string &link, const std::string &outputFolder) {
    return OutputLinkRefused(output, link, outputFolder);
}

// Two inputs that would write one output, both named, in a folder that
// compares names as `folding` says.
HostError Clash(const BatchOptions &options, const std::string &output, const std::string &first,
                const std::string &second, const NameFolding &folding) {
    if (first == second) return CannotWrite(output, first + " is named twice");
    // Names that differ only in their extension stay apart with it kept.
    const auto name = [&folding](const std::string &path) {
        return FoldedName(platform::PathText(platform::FilePath(path).filename()), folding);
    };
    // The hint is given only where it would help. With photo.jpg and photo.png the kept extension
    // separates the outputs; x/photo.jpg and y/photo.jpg, both named directly, would still meet,
    // so nothing is suggested. The names are folded first, because a difference the folder ignores
    // separates nothing.
    const bool apart = !options.keepExtension && name(first) != name(second);
    const std::string &hint = options.names.keepExtension;
    return CannotWrite(output, "both " + first + " and " + second + " would write it" +
                                   (apart && !hint.empty() ? " (" + hint + " keeps them apart)" : ""));
}

// Gathers jobs and skip counts over all inputs of one batch, so that a clash between two different
// inputs is seen too. It keeps only a reference to the options, which must outlive it, and take()
// moves the plan out, so that call comes last.
class Planner {
public:
    explicit Planner(const BatchOptions &options) : options_(options) {}

    // Adds one job, or counts it as existing. With output folder "out", relative folder "a" and
    // suffix ".png", photo.jpg becomes out/a/photo.png, or out/a/photo.jpg.png when the extension
    // is kept. The defaults for listed and identity are for files the user named, which are not
    // opened while planning.
    void addFile(const fs::path &input, const fs::path &relativeFolder, bool listed = false,
                 const platform::FileIdentity &identity = {}) {
        const fs::path name = options_.keepExtension ? input.filename() : input.stem();
        const std::string folder = platform::PathText(relativeFolder);
        const std::string output =
            platform::PathText(platform::FilePath(options_.outputFolder) / relativeFolder / name) + options_.suffix;
        const std::string source = platform::PathText(input);
        // emplace leaves an earlier entry in place, so on a clash the map still names the first
        // input for the message. This happens before the test for existing outputs, so two inputs
        // for one output are refused even if that output is already there.
        const auto written = outputs_.emplace(output, source);
        if (!written.second) throw Clash(options_, output, written.first->second, source, NameFolding());
        // Many files share a folder, so its path is searched for links only the first time it
        // turns up.
        if (checkedFolders_.insert(folder).second) {
            const std::string link = LinkBelow(options_.outputFolder, folder);
            if (!link.empty()) throw LinkRefused(output, link, options_.outputFolder);
        }
        // Links are not followed here, so a link whose target is gone still counts as an existing
        // output.
        const auto present = [&output] {
            const fs::file_type type = platform::FileType(output, false);
            return type != fs::file_type::not_found && type != fs::file_type::none;
        };
        if (options_.skipExisting && present()) {
            ++plan_.existing;
            return;
        }
        plan_.jobs.push_back({source, output, folder, listed, identity});
    }

    // Adds the images of a folder, then those of its subfolders if the batch is recursive. The
    // relative folder grows by one name per level and becomes the folder below the output folder.
    // Links to folders are counted but never entered, so the recursion cannot be led in a circle
    // by them.
    void addFolder(const fs::path &folder, const fs::path &relativeFolder) {
        // Sorting makes the job order independent of the order in which the system lists the
        // entries.
        std::set<fs::path> files, subfolders;  // name order
        std::vector<platform::FolderEntry> entries;
        if (!platform::ListFolder(platform::PathText(folder), entries))
            throw CannotReadFile(platform::PathText(folder));
        for (const platform::FolderEntry &entry : entries) {
            // Hidden entries are left out without being counted, so the skipped text does not
            // mention them.
            if (entry.name[0] == '.') continue;
            const fs::path path = folder / platform::FilePath(entry.name);
            if (entry.type == fs::file_type::directory) {
                subfolders.insert(path);
            } else if (entry.type == fs::file_type::regular) {
                files.insert(path);
            } else if (entry.type == fs::file_type::symlink) {
                // A link could lead anywhere: to a folder above this one, or
                // to a file someone else would not have converted.
                if (entry.target == fs::file_type::directory)
                    ++plan_.folderLinks;
                else if (entry.target == fs::file_type::regular && options_.followLinks)
                    files.insert(path);
                else if (!options_.followLinks)
                    ++plan_.fileLinks;
            }
        }
        // Followed links to files are in this set too and are sniffed like the rest. The identity
        // filled in by the sniffing travels with the job to OpenJobInput.
        for (const fs::path &file : files) {
            platform::FileIdentity identity;
            if (MayBeImage(file, identity))
                addFile(file, relativeFolder, true, identity);
            else
                ++plan_.notImages;
        }
        for (const fs::path &subfolder : subfolders) {
            // Without recursion a subfolder counts as one skipped folder, whatever it holds, since
            // it is not listed.
            if (options_.recursive)
                addFolder(subfolder, relativeFolder / subfolder.filename());
            else
                ++plan_.folders;
        }
    }

    void setToken(const std::string &token) { plan_.token = token; }
    BatchPlan take() { return std::move(plan_); }

private:
    const BatchOptions &options_;
    std::map<std::string, std::string> outputs_;  // output: the input that writes it
    std::set<std::string> checkedFolders_;
    BatchPlan plan_;
};

}  // namespace

// Each named folder starts with an empty relative folder, so its files land directly in the output
// folder: x/a.jpg and y/a.jpg clash when x and y are both named.
BatchPlan PlanBatch(const std::vector<std::string> &inputs, const BatchOptions &options) {
    Planner planner(options);
    planner.setToken(NewBatchToken());
    for (const std::string &input : inputs) {
        const fs::path path = platform::FilePath(input);
        // Here links are followed, unlike those found inside a folder: a link the user names is
        // taken as meant. Whatever is not a folder becomes a job, even a missing file, without
        // being sniffed.
        if (platform::FileType(input, true) == fs::file_type::directory)
            planner.addFolder(path, fs::path());
        else
            planner.addFile(path, fs::path());
    }
    return planner.take();
}

namespace {

std::string Plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Lists the nonzero counts, each with the option that would include them if the caller has a name
// for it. Two existing outputs and one folder, with "-r" as the recursive option, give "; skipped
// 2 existing outputs, 1 folder (-r converts it)". The leading separator lets the text be appended
// to a message, and nothing skipped gives an empty string.
std::string SkippedText(const BatchPlan &plan, const BatchOptionNames &names) {
    std::string text;
    const auto add = [&text](size_t count, const char *one, const char *many, const std::string &option,
                             const char *does) {
        if (count == 0) return;
        text += (text.empty() ? "" : ", ") + Plural(count, one, many);
        if (!option.empty()) text += " (" + option + " " + does + (count == 1 ? " it)" : " them)");
    };
    add(plan.existing, "existing output", "existing outputs", "", "");
    add(plan.notImages, "file that is not an image", "files that are not images", "", "");
    add(plan.folders, "folder", "folders", names.recursive, "converts");
    add(plan.folderLinks, "link to a folder", "links to folders", "", "");
    add(plan.fileLinks, "link to a file", "links to files", names.followLinks, "follows");
    return text.empty() ? "" : "; skipped " + text;
}

void CheckBatchHasWork(const BatchPlan &plan, const BatchOptionNames &names) {
    // A batch whose outputs all exist already is finished rather than empty, so it is no error.
    if (plan.jobs.empty() && plan.existing == 0) throw HostError("no images to convert" + SkippedText(plan, names));
}

// The skipped text is appended as it stands, so it must bring its own separator, as that of
// SkippedText does.
std::string BatchSummary(size_t attempted, size_t failed, double seconds, const std::string &outputFolder,
                         const std::string &skipped) {
    char taken[32];
    std::snprintf(taken, sizeof taken, "%.2f s", seconds);
    const std::string files = Plural(attempted, "file", "files");
    if (failed > 0) return std::to_string(failed) + " of " + files + " failed, in " + taken + skipped;
    return "converted " + files + " into " + outputFolder + " in " + taken + skipped;
}

std::string FewerWorkersText(size_t workers, size_t asked) {
    return "ran " + Plural(workers, "worker thread", "worker threads") + ", not " + std::to_string(asked) +
           ": the system would start no more";
}

std::string BatchProgress(size_t done, size_t total, size_t failed) {
    return std::to_string(done) + " of " + std::to_string(total) + " done, " + std::to_string(failed) + " failed";
}

// Must run before CheckFoldedClashes can be answered, because a folder has to exist before its
// name comparison can be probed. A plan without jobs creates nothing, not even the output folder.
void CreateOutputFolders(const BatchPlan &plan, const BatchOptions &options) {
    if (plan.jobs.empty()) return;
    if (!platform::CreateFolders(options.outputFolder)) throw CannotWriteFile(options.outputFolder);
    std::map<std::string, NameFolding> foldings;  // by folder below the output folder
    for (const BatchJob &job : plan.jobs) {
        // Jobs that share a folder need it opened and probed only once.
        if (foldings.count(job.folder) > 0) continue;
        // One level at a time, each made inside the one above it as that
        // one's descriptor holds it, so that a link planted meanwhile is
        // refused, not followed.
        platform::ConfinedFolder folder;
        std::string refused;
        if (!folder.open(options.outputFolder, job.folder, true, refused)) {
            // errno still has to be the one left by open, so it is read before any other call. The
            // name in refused tells which part of the path stopped it; without one the failure is
            // reported for the folder's own path.
            if (!refused.empty() && errno == ENOTDIR) throw CannotWrite(job.output, refused + " is not a folder");
            if (!refused.empty()) throw LinkRefused(job.output, refused, options.outputFolder);
            throw CannotWriteFile(folder.path());
        }
        foldings[job.folder] = ProbeNameFolding(folder, plan.token);
    }
    // Every job's folder was probed in the loop above, so the lookup finds a stored answer and
    // does not add a default one.
    CheckFoldedClashes(plan, options, [&foldings](const std::string &folder) { return foldings[folder]; });
}

// Asks the folder itself instead of assuming by platform, since file systems mounted side by side
// can differ. Each flag needs both a successful probe and one file behind the two names, so a
// failed probe counts as telling names apart.
NameFolding ProbeNameFolding(const platform::ConfinedFolder &folder, const std::string &token) {
    // Hidden, like the temporaries, and named after the batch, so that two
    // batches probing one folder never meet.
    const std::string probe = ".pvimage-probe-" + token + "-";
    NameFolding folding;
    bool same = false;
    folding.caseBlind = folder.namesOneFile(probe + "Aa", probe + "aA", same) && same;
    // U+00E9 composed, and "e" with U+0301 COMBINING ACUTE ACCENT.
    folding.normalises = folder.namesOneFile(probe + "\xC3\xA9", probe + "e\xCC\x81", same) && same;
    return folding;
}

void CheckFoldedClashes(const BatchPlan &plan, const BatchOptions &options,
                        const std::function<NameFolding(const std::string &folder)> &foldingOf) {
    std::map<std::string, NameFolding> foldings;
    std::map<std::pair<std::string, std::string>, const BatchJob *> written;  // (folder, folded name): its job
    for (const BatchJob &job : plan.jobs) {
        auto known = foldings.find(job.folder);
        if (known == foldings.end()) known = foldings.emplace(job.folder, foldingOf(job.folder)).first;
        const NameFolding &folding = known->second;
        if (!folding.caseBlind && !folding.normalises) continue;  // the plan compared exact names already
        const std::string name = platform::PathText(platform::FilePath(job.output).filename());
        // The folder is part of the key, so equal names in different folders do not clash.
        const auto entry = written.emplace(std::make_pair(job.folder, FoldedName(name, folding)), &job);
        if (!entry.second) throw Clash(options, job.output, entry.first->second->input, job.input, folding);
    }
}

// The joined path does not show where the output folder ends and the folders below it begin, so
// both parts go along with it. That border matters because links are refused only below the output
// folder.
OutputPlace PlaceOf(const BatchJob &job, const BatchOptions &options, const std::string &token, JobStepObserver steps) {
    OutputPlace place;
    place.path = job.output;
    place.confined = true;
    place.outputFolder = options.outputFolder;
    place.folder = job.folder;
    place.token = token;
    place.steps = std::move(steps);
    return place;
}

// A listed file is opened together with the identity taken while planning. A file the user named
// has only the default identity, so it goes by its path alone.
InputBytes OpenJobInput(const BatchJob &job) {
    if (!job.listed) return InputBytes(job.input);
    return InputBytes(job.input, job.identity);
}

// Repeats for one job the search for links made while planning, since the folders may have changed
// in between.
void CheckOutputFolders(const BatchJob &job, const BatchOptions &options) {
    const std::string link = LinkBelow(options.outputFolder, job.folder);
    if (!link.empty()) throw LinkRefused(job.output, link, options.outputFolder);
}

}  // namespace pvhost
