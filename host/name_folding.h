// How a folder's file system compares names, and names folded that way, so
// that a batch finds the outputs that a disk blind to case (exFAT, NTFS and
// APFS by default, ext4 folders with case folding) or one that normalises
// Unicode (APFS, HFS+, ext4 case folding) would store as one file.
#pragma once

#include <string>

namespace pvhost {

struct NameFolding {
    bool caseBlind = false;   // "Photo.png" and "photo.png" name one file
    bool normalises = false;  // so do a composed and a decomposed accent: U+00E9, and "e" with U+0301
};

// `name` (UTF-8) as a folder with `folding` compares it: equal results for
// the names it takes as one. Case is folded by the platform's simple case
// mappings; normalising takes every character to its canonical
// decomposition (the marks are left in the order the name has them). Bytes
// that are no UTF-8 stay as they are.
std::string FoldedName(const std::string &name, const NameFolding &folding);

}  // namespace pvhost
