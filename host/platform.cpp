#include "platform.h"

#include <mutex>

#include "platform_registry.h"

namespace pvhost::platform {
namespace {

// The temporary files that exist, one slot each: a batch has one per
// worker, and --jobs allows at most 1024 workers. The table is the one piece
// of process-wide state in the host library, because the signal handling
// can reach nothing else. The mutex makes creating a file and registering it, and
// renaming or removing it and forgetting it, single steps; the cleanup
// takes it and keeps it until the process ends.
constexpr int kSlots = 1024;
struct Slot {
    const char *path;  // null: free
    int folder;        // see detail::RemoveTemporary
};
Slot temporaries[kSlots];

int Register(const char *path, int folder) {
    for (int i = 0; i < kSlots; ++i) {
        if (temporaries[i].path == nullptr) {
            temporaries[i] = {path, folder};
            return i;
        }
    }
    return -1;  // more files at once than the tool writes: left unregistered
}

}  // namespace

namespace detail {

std::mutex registry;

void RemoveRegisteredTemporaries() {
    for (const Slot &slot : temporaries) {
        if (slot.path != nullptr) RemoveTemporary(slot.path, slot.folder);
    }
}

}  // namespace detail

using detail::registry;

ConfinedFolder::ConfinedFolder(ConfinedFolder &&other) noexcept
    : path_(std::move(other.path_)), descriptor_(other.descriptor_), finalPath_(std::move(other.finalPath_)) {
    other.descriptor_ = -1;
    other.finalPath_.clear();
}

ConfinedFolder &ConfinedFolder::operator=(ConfinedFolder &&other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        descriptor_ = other.descriptor_;
        finalPath_ = std::move(other.finalPath_);
        other.descriptor_ = -1;
        other.finalPath_.clear();
    }
    return *this;
}

std::FILE *TemporaryFile::create(const std::string &path) {
    remove();
    const std::lock_guard<std::mutex> lock(registry);
    std::FILE *file = detail::CreateNewFile(path);
    if (file == nullptr) return nullptr;
    path_ = path;
    slot_ = Register(path_.c_str(), -1);
    return file;
}

std::FILE *TemporaryFile::createIn(ConfinedFolder folder, const std::string &name) {
    remove();
    const std::lock_guard<std::mutex> lock(registry);
    std::FILE *file = folder.createNewFile(name);
    if (file == nullptr) return nullptr;
    folder_ = std::move(folder);
    path_ = folder_.registryPath(name);
    slot_ = Register(path_.c_str(), folder_.registryFolder());
    return file;
}

void TemporaryFile::forget() {
    if (slot_ >= 0) temporaries[slot_].path = nullptr;
    slot_ = -1;
    path_.clear();
    // Only once the registry no longer names it: the descriptor's number
    // could otherwise be another file's by the time the cleanup runs.
    folder_.close();
}

bool TemporaryFile::commit(const std::string &target) {
    const std::lock_guard<std::mutex> lock(registry);
    const bool renamed =
        folder_.isOpen() ? folder_.renameReplacing(path_, target) : detail::RenameReplacing(path_, target);
    if (!renamed) return false;
    forget();
    return true;
}

void TemporaryFile::remove() {
    if (path_.empty()) return;
    const std::lock_guard<std::mutex> lock(registry);
    detail::RemoveTemporary(path_.c_str(), folder_.registryFolder());
    forget();
}

}  // namespace pvhost::platform
