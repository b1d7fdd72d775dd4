/*
 * Opens an unused temporary name beside the final one, lets the caller write through its stream,
 * and renames it in commit(). A plain path is opened as given, while a confined place goes through
 * a ConfinedFolder that moves into the temporary file, after which commit() passes only the bare
 * name. Failures travel through errno: the callbacks that create a file leave it set,
 * CreateTemporary reads it to retry or give up, and commit() reads it to choose the message.
 * Recognising a temporary name rebuilds it with the function that made it, so both follow one
 * form.
 */
#include "output_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "errors.h"
#include "platform.h"

namespace pvhost {
namespace {

// The cast matters: isdigit is undefined for a negative char, which a byte of a UTF-8 name can be.
bool AllDigits(const std::string &text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsToken(const std::string &text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z');
    });
}

// Tries names next to the output that no other worker or process uses, with
// random digits, each created exclusively by `create`; throws HostError
// naming `path` when none can be made.
template <typename Create>
void CreateTemporary(const std::string &path, const std::string &name, const std::string &token, Create create) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (create(TemporaryName(name, token, std::to_string(random())))) return;
        // Only a taken name is worth a new draw, up to 100 in all; another error ends the loop at
        // once. `create` must therefore leave errno set when it returns false.
        if (errno != EEXIST) break;
    }
    throw CannotWriteFile(path);
}

}  // namespace

std::string TemporaryName(const std::string &name, const std::string &token, const std::string &digits) {
    const std::string tail = ".tmp-" + (token.empty() ? "" : token + "-") + digits;
    // Names this short fit every file system in the whole form.
    constexpr size_t kAlwaysFits = 64;
    // With 10 digits and no token the tail is 15 bytes. A 40-byte name gives 56 and stays whole; a
    // 60-byte name would give 76, so 48 bytes of it are kept and the result is 64.
    const size_t limit = std::max(name.size(), kAlwaysFits);
    if (1 + name.size() + tail.size() <= limit) return "." + name + tail;
    size_t keep = limit - 1 - tail.size();
    // Cut at the start of a character, never inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + tail;
}

bool IsTemporaryOf(const std::string &entry, const std::string &name, std::string &token) {
    // The last ".tmp-" counts, since the output's own name may contain one.
    // ".a.png.tmp-k3x9q0ab-77" splits into the token "k3x9q0ab" and the digits "77".
    const size_t at = entry.rfind(".tmp-");
    if (at == std::string::npos) return false;
    const std::string tail = entry.substr(at + 5);
    const size_t dash = tail.find('-');
    // Written before the checks below, so the caller may use it only when the result is true.
    token = dash == std::string::npos ? "" : tail.substr(0, dash);
    const std::string digits = dash == std::string::npos ? tail : tail.substr(dash + 1);
    if (!AllDigits(digits) || (dash != std::string::npos && !IsToken(token))) return false;
    return TemporaryName(name, token, digits) == entry;
}

std::string NewBatchToken() {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    // Both bounds are inclusive and sizeof counts the closing NUL: 37 - 2 = 35, the index of 'z'.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string token(8, '0');
    for (char &c : token) c = kLetters[pick(random)];
    return token;
}

HostError OutputLinkRefused(const std::string &output, const std::string &link, const std::string &outputFolder) {
    return CannotWrite(output, link + " is a symbolic link; outputs stay inside " + outputFolder);
}

JobStepObserver StopAtStepFromEnvironment() {
    const char *named = std::getenv("PVIMAGE_STOP_AT_STEP");
    if (named == nullptr || !platform::CanStopProcess()) return nullptr;
    const std::pair<const char *, JobStep> steps[] = {{"started", JobStep::Started},
                                                      {"decoded", JobStep::Decoded},
                                                      {"folder-opened", JobStep::FolderOpened},
                                                      {"temporary-created", JobStep::TemporaryCreated},
                                                      {"written", JobStep::Written}};
    for (const auto &[name, step] : steps) {
        if (std::string(named) != name) continue;
        // The step is copied into the observer, which outlives the local table.
        return [at = step](JobStep reached) {
            if (reached == at) platform::StopProcess();
        };
    }
    return nullptr;
}

// steps_ and name_ stay empty here, so step() does nothing and commit() renames to path_.
OutputFile::OutputFile(const std::string &path) : path_(path) { openPath(); }

OutputFile::OutputFile(const OutputPlace &place) : path_(place.path), steps_(place.steps) {
    if (!place.confined) {
        openPath();
        return;
    }
    platform::ConfinedFolder folder;
    std::string refused;
    if (!folder.open(place.outputFolder, place.folder, false, refused)) {
        // `refused` names the part of the way that stopped the opening; when it is empty, only the
        // general message fits.
        if (refused.empty()) throw CannotWriteFile(path_);
        if (errno == ENOTDIR) throw CannotWrite(path_, refused + " is not a folder");
        throw OutputLinkRefused(path_, refused, place.outputFolder);
    }
    step(JobStep::FolderOpened);
    // Set only for a confined output: a non-empty name_ is what makes commit() pass the bare name
    // instead of path_.
    name_ = platform::PathText(platform::FilePath(path_).filename());
    CreateTemporary(path_, name_, place.token, [&](const std::string &temporary) {
        // The temporary keeps the folder; a name taken already needs it anew.
        if (!folder.isOpen() && !folder.open(place.outputFolder, place.folder, false, refused)) return false;
        std::FILE *file = temporary_.createIn(std::move(folder), temporary);
        // Thrown from inside the callback, so neither a retry nor the general message follows.
        if (file == nullptr && errno == ELOOP)
            throw CannotWrite(path_, "a link swapped in on the way leads out of " + place.outputFolder);
        if (file != nullptr) file_ = std::make_unique<FileStream>(file);
        return file != nullptr;
    });
    step(JobStep::TemporaryCreated);
}

void OutputFile::openPath() {
    if (IsStandardOutput(path_)) {
        memory_ = std::make_unique<MemoryStream>();
        return;
    }
    const std::filesystem::path target = platform::FilePath(path_);
    CreateTemporary(path_, platform::PathText(target.filename()), "", [&](const std::string &temporary) {
        // The temporary goes into the target's own folder, so the rename moves nothing between
        // folders.
        std::FILE *file = temporary_.create(platform::PathText(target.parent_path() / platform::FilePath(temporary)));
        if (file != nullptr) file_ = std::make_unique<FileStream>(file);
        return file != nullptr;
    });
}

void OutputFile::commit() {
    if (memory_) {
        const std::vector<uint8_t> &bytes = memory_->bytes();
        // stdout is buffered, so a failed write may show only at the flush.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            throw CannotWriteFile(NameOf(path_));
        }
        return;
    }
    step(JobStep::Written);
    // Closing comes before the rename: an error in the last buffered bytes then still keeps the
    // incomplete file from taking the final name.
    if (!file_->close()) throw CannotWrite(path_, "the data did not reach the disk", ErrorKind::File, EIO);
    if (temporary_.commit(name_.empty() ? path_ : name_)) return;
    if (errno == ELOOP) throw CannotWrite(path_, "its folder was moved or replaced while it was written");
    throw CannotWriteFile(path_);
}

}  // namespace pvhost
