/*
 * Folds a name by taking it apart into code points, changing those, and writing UTF-8 again.
 * Decomposition runs before case folding, so FoldCase gets a base letter and its mark as separate
 * points. Bytes that fail to decode travel as values from kRawByte up, which the decomposition
 * table and the case step leave alone and Encode turns back into single bytes.
 */
#include "name_folding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canonical_decompositions.h"
#include "platform.h"

namespace pvhost {
namespace {

// Code points of UTF-8 `text`; a byte that starts no valid sequence is
// kept as a code point of its own above Unicode's range, so that it comes
// back unchanged.
constexpr uint32_t kRawByte = 0x110000;

std::vector<uint32_t> Decode(const std::string &text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte gets 0, which makes it invalid below.
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        uint32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
            point = point << 6 | (next & 0x3F);
        }
        if (!valid) {
            // Only one byte is consumed, so decoding resumes at the very next one. A name cut off
            // after E2 82 yields two raw points, 0x1100E2 and 0x110082.
            points.push_back(kRawByte + byte);
            ++i;
            continue;
        }
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

std::string Encode(const std::vector<uint32_t> &points) {
    std::string text;
    for (const uint32_t point : points) {
        // Tested first, since raw points would otherwise fall into the four-byte branch at the
        // end.
        if (point >= kRawByte) {
            text += static_cast<char>(point - kRawByte);
        } else if (point < 0x80) {
            text += static_cast<char>(point);
        } else if (point < 0x800) {
            text += static_cast<char>(0xC0 | point >> 6);
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | point >> 18);
            text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return text;
}

// Appends the canonical decomposition of `point` to `into`.
void Decompose(uint32_t point, std::vector<uint32_t> &into) {
    // Hangul syllables, by the rule Unicode gives for them.
    constexpr uint32_t kSyllables = 0xAC00, kCount = 11172, kTrailing = 28, kVowels = 21;
    if (point >= kSyllables && point < kSyllables + kCount) {
        const uint32_t index = point - kSyllables;
        // Each leading consonant covers 21 x 28 = 588 syllables. U+D55C has index 10588: 10588 /
        // 588 = 18 gives U+1112, the remainder 4 gives vowel 0 (U+1161) and trailing 4 (U+11AB).
        into.push_back(0x1100 + index / (kVowels * kTrailing));
        into.push_back(0x1161 + index % (kVowels * kTrailing) / kTrailing);
        // A remainder of 0 means the syllable has no trailing consonant, so only two points are
        // appended.
        if (index % kTrailing != 0) into.push_back(0x11A7 + index % kTrailing);
        return;
    }
    const auto *begin = std::begin(unicode::kCanonicalDecompositions);
    const auto *end = std::end(unicode::kCanonicalDecompositions);
    // The binary search needs the table sorted by ascending character.
    const auto *found = std::lower_bound(
        begin, end, point, [](const unicode::Decomposition &entry, uint32_t key) { return entry.character < key; });
    if (found == end || found->character != point) {
        into.push_back(point);
        return;
    }
    // The first part may decompose further, so it is expanded before its mark is added: U+1EA5 is
    // U+00E2 with U+0301, and U+00E2 is in turn "a" with U+0302, giving a, U+0302, U+0301. A mark
    // of 0 stands for an entry with a single replacement.
    Decompose(found->first, into);
    if (found->mark != 0) into.push_back(found->mark);
}

}  // namespace

std::string FoldedName(const std::string &name, const NameFolding &folding) {
    std::vector<uint32_t> points = Decode(name);
    if (folding.normalises) {
        std::vector<uint32_t> decomposed;
        for (const uint32_t point : points) Decompose(point, decomposed);
        points.swap(decomposed);
    }
    if (folding.caseBlind) {
        for (uint32_t &point : points) {
            // Raw bytes are no characters, so they are kept from the platform's case mapping.
            if (point < kRawByte) point = platform::FoldCase(point);
        }
    }
    return Encode(points);
}

}  // namespace pvhost
