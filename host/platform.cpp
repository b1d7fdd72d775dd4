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
const char *temporaries[kSlots];

int Register(const char *path) {
    for (int i = 0; i < kSlots; ++i) {
        if (temporaries[i] == nullptr) {
            temporaries[i] = path;
            return i;
        }
    }
    return -1;  // more files at once than the tool writes: left unregistered
}

}  // namespace

namespace detail {

std::mutex registry;

void RemoveRegisteredTemporaries() {
    for (const char *path : temporaries) {
        if (path != nullptr) RemovePath(path);
    }
}

}  // namespace detail

using detail::registry;

std::FILE *TemporaryFile::create(const std::string &path) {
    remove();
    const std::lock_guard<std::mutex> lock(registry);
    std::FILE *file = detail::CreateNewFile(path);
    if (file == nullptr) return nullptr;
    path_ = path;
    slot_ = Register(path_.c_str());
    return file;
}

bool TemporaryFile::commit(const std::string &target) {
    const std::lock_guard<std::mutex> lock(registry);
    if (!detail::RenameReplacing(path_, target)) return false;
    if (slot_ >= 0) temporaries[slot_] = nullptr;
    slot_ = -1;
    path_.clear();
    return true;
}

void TemporaryFile::remove() {
    if (path_.empty()) return;
    const std::lock_guard<std::mutex> lock(registry);
    detail::RemovePath(path_.c_str());
    if (slot_ >= 0) temporaries[slot_] = nullptr;
    slot_ = -1;
    path_.clear();
}

}  // namespace pvhost::platform
