// What the portable part of the platform file shares with its POSIX and
// Windows parts: the table of temporary files that exist, which their signal
// and console handlers empty, and the file calls each part provides.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace pvhost::platform::detail {

// Held while a temporary file is created and registered, or renamed or
// removed and forgotten; the cleanup takes it and keeps it until the
// process ends.
extern std::mutex registry;

// Removes every registered temporary file. Called with the registry held.
void RemoveRegisteredTemporaries();

// Per platform. A temporary is a path, or on POSIX a name in the folder
// that the descriptor `folder` holds (-1: none; see ConfinedFolder).
void RemoveTemporary(const char *path, int folder);
// Creates `path`, failing when it exists, for reading and writing in
// binary. Null with errno set on failure.
std::FILE *CreateNewFile(const std::string &path);
bool RenameReplacing(const std::string &from, const std::string &to);

}  // namespace pvhost::platform::detail
