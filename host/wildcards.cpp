/*
 * Matches names against '*' and '?' patterns and replaces arguments by the paths they name.
 * ExpandInputWildcards sends each input with a wildcard through ExpandWildcard, which lists the
 * folder and keeps what MatchesWildcard accepts. Both sides are folded before they are compared,
 * so case does not count.
 */
#include "wildcards.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "errors.h"
#include "name_folding.h"
#include "platform.h"

namespace pvhost {
namespace {

// Where the UTF-8 character at `at` ends: its continuation bytes go with it.
size_t AfterCharacter(const std::string &text, size_t at) {
    // Steps over the first byte unchecked, so `at` must lie inside the text.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// Both folded already. A '*' that fails to go on is retried one character
// further; only the last '*' needs it.
bool Matches(const std::string &name, const std::string &pattern) {
    // `star` is the pattern position after the last '*', `resume` the place in the name where the
    // text it covers ends.
    constexpr size_t kNone = std::string::npos;
    size_t at = 0, in = 0, star = kNone, resume = 0;
    while (at < name.size()) {
        if (in < pattern.size() && pattern[in] == '*') {
            star = ++in;
            resume = at;
        } else if (in < pattern.size() && pattern[in] == '?') {
            at = AfterCharacter(name, at);
            ++in;
        } else if (in < pattern.size() && pattern[in] == name[at]) {
            ++at;
            ++in;
        } else if (star == kNone) {
            return false;
        } else {
            in = star;
            // With "*b" against "abcb" the first b matches too early; the '*' then takes in more
            // of the name until the last b fits.
            at = resume = AfterCharacter(name, resume);
        }
    }
    while (in < pattern.size() && pattern[in] == '*') ++in;
    return in == pattern.size();
}

// The last name of `path`, as typed.
std::string LastName(const std::string &path) { return platform::PathText(platform::FilePath(path).filename()); }

}  // namespace

bool MatchesWildcard(const std::string &name, const std::string &pattern) {
    NameFolding blind;
    blind.caseBlind = true;
    const std::string folded = FoldedName(name, blind), wanted = FoldedName(pattern, blind);
    if (Matches(folded, wanted)) return true;
    const size_t size = wanted.size();
    // For "a.*" the pattern is tried again as "a", which lets the bare name match.
    return size >= 2 && wanted.compare(size - 2, 2, ".*") == 0 && Matches(folded, wanted.substr(0, size - 2));
}

bool HasWildcard(const std::string &path) { return LastName(path).find_first_of("*?") != std::string::npos; }

std::vector<std::string> ExpandWildcard(const std::string &pattern) {
    const std::string name = LastName(pattern);
    // Cuts by length, so the folder keeps its separator and can be put straight before a name.
    const std::string folder = pattern.substr(0, pattern.size() - name.size());
    std::vector<platform::FolderEntry> entries;
    // A bare pattern lists the current folder, yet its results carry no "./" in front.
    if (!platform::ListFolder(folder.empty() ? "." : folder, entries)) throw CannotReadFile(pattern);
    NameFolding blind;
    blind.caseBlind = true;
    std::vector<std::pair<std::string, std::string>> found;  // (folded name, path), in the order Windows lists names
    for (const platform::FolderEntry &entry : entries) {
        if (MatchesWildcard(entry.name, name)) found.emplace_back(FoldedName(entry.name, blind), folder + entry.name);
    }
    if (found.empty()) throw CannotRead(pattern, "no file matches it", ErrorKind::File, ENOENT);
    // Pairs sort by folded name first; names that differ only in case then fall in order of their
    // paths.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto &match : found) paths.push_back(std::move(match.second));
    return paths;
}

std::vector<std::string> ExpandInputWildcards(const std::vector<std::string> &arguments, size_t inputs) {
    if (!platform::ProgramExpandsWildcards()) return arguments;
    std::vector<std::string> expanded;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Arguments from `inputs` on pass through as typed, even with a '*' in them.
        if (i >= inputs || !HasWildcard(arguments[i])) {
            expanded.push_back(arguments[i]);
            continue;
        }
        const std::vector<std::string> paths = ExpandWildcard(arguments[i]);
        expanded.insert(expanded.end(), paths.begin(), paths.end());
    }
    return expanded;
}

}  // namespace pvhost
