/*
 * Replaces an ASCII letter and the combining mark after it with one precomposed letter, found by
 * looking the pair up in a fixed table. composedLetterAt tests a single place and tells how many
 * bytes the pair takes there; withComposedLetters walks a whole text with it and copies whatever
 * makes no pair. Nothing is kept between calls.
 */
#include "console/composed_letters.h"

#include "base/utf8.h"

namespace {

struct ComposedLetter {
    char base;
    char16_t mark;
    char16_t letter;
};

// From code page 852's letters and their canonical decompositions (checked against Python's
// unicodedata by tests/console/composed_letters_check.py).
// clang-format off
constexpr ComposedLetter COMPOSED_LETTERS[] = {
    {'A', 0x0301, 0x00C1}, {'A', 0x0302, 0x00C2}, {'A', 0x0306, 0x0102}, {'A', 0x0308, 0x00C4},
    {'A', 0x0328, 0x0104}, {'C', 0x0301, 0x0106}, {'C', 0x030C, 0x010C}, {'C', 0x0327, 0x00C7},
    {'D', 0x030C, 0x010E}, {'E', 0x0301, 0x00C9}, {'E', 0x0308, 0x00CB}, {'E', 0x030C, 0x011A},
    {'E', 0x0328, 0x0118}, {'I', 0x0301, 0x00CD}, {'I', 0x0302, 0x00CE}, {'L', 0x0301, 0x0139},
    {'L', 0x030C, 0x013D}, {'N', 0x0301, 0x0143}, {'N', 0x030C, 0x0147}, {'O', 0x0301, 0x00D3},
    {'O', 0x0302, 0x00D4}, {'O', 0x0308, 0x00D6}, {'O', 0x030B, 0x0150}, {'R', 0x0301, 0x0154},
    {'R', 0x030C, 0x0158}, {'S', 0x0301, 0x015A}, {'S', 0x030C, 0x0160}, {'S', 0x0327, 0x015E},
    {'T', 0x030C, 0x0164}, {'T', 0x0327, 0x0162}, {'U', 0x0301, 0x00DA}, {'U', 0x0308, 0x00DC},
    {'U', 0x030A, 0x016E}, {'U', 0x030B, 0x0170}, {'Y', 0x0301, 0x00DD}, {'Z', 0x0301, 0x0179},
    {'Z', 0x0307, 0x017B}, {'Z', 0x030C, 0x017D}, {'a', 0x0301, 0x00E1}, {'a', 0x0302, 0x00E2},
    {'a', 0x0306, 0x0103}, {'a', 0x0308, 0x00E4}, {'a', 0x0328, 0x0105}, {'c', 0x0301, 0x0107},
    {'c', 0x030C, 0x010D}, {'c', 0x0327, 0x00E7}, {'d', 0x030C, 0x010F}, {'e', 0x0301, 0x00E9},
    {'e', 0x0308, 0x00EB}, {'e', 0x030C, 0x011B}, {'e', 0x0328, 0x0119}, {'i', 0x0301, 0x00ED},
    {'i', 0x0302, 0x00EE}, {'l', 0x0301, 0x013A}, {'l', 0x030C, 0x013E}, {'n', 0x0301, 0x0144},
    {'n', 0x030C, 0x0148}, {'o', 0x0301, 0x00F3}, {'o', 0x0302, 0x00F4}, {'o', 0x0308, 0x00F6},
    {'o', 0x030B, 0x0151}, {'r', 0x0301, 0x0155}, {'r', 0x030C, 0x0159}, {'s', 0x0301, 0x015B},
    {'s', 0x030C, 0x0161}, {'s', 0x0327, 0x015F}, {'t', 0x030C, 0x0165}, {'t', 0x0327, 0x0163},
    {'u', 0x0301, 0x00FA}, {'u', 0x0308, 0x00FC}, {'u', 0x030A, 0x016F}, {'u', 0x030B, 0x0171},
    {'y', 0x0301, 0x00FD}, {'z', 0x0301, 0x017A}, {'z', 0x0307, 0x017C}, {'z', 0x030C, 0x017E},
};
// clang-format on

// The mark at the front of `utf8`, the tone marks as the grave and the acute accent, which they
// are canonically; 0 for what is no character.
char32_t markAt(std::string_view utf8) {
    const Utf8Character mark = decodeUtf8(utf8);
    constexpr char32_t GRAVE_TONE = 0x0340;
    constexpr char32_t ACUTE_TONE = 0x0341;
    if (mark.length == 0) {
        // No row of the table has the mark 0, so this matches nothing.
        return 0;
    }
    return mark.value == GRAVE_TONE ? 0x0300 : mark.value == ACUTE_TONE ? 0x0301 : mark.value;
}

}  // namespace

std::size_t composedLetterAt(std::string_view utf8, std::string& letter) {
    // A pair needs a base and at least one byte more; substr(1) would throw on an empty view.
    if (utf8.size() < 2) {
        return 0;
    }
    const char32_t mark = markAt(utf8.substr(1));
    for (const ComposedLetter& composed : COMPOSED_LETTERS) {
        // The bases are ASCII, so a byte inside a multi-byte character never matches, and
        // withComposedLetters can try at any byte.
        if (composed.base == utf8[0] && composed.mark == mark) {
            letter.clear();
            appendUtf8(composed.letter, letter);
            // The mark's length comes from the input as it stands: 'e' and U+0301 (65 CC 81) give
            // 3, and `letter` is then U+00E9 (C3 A9).
            return 1 + decodeUtf8(utf8.substr(1)).length;
        }
    }
    return 0;
}

std::string withComposedLetters(std::string_view utf8) {
    std::string composed;
    // Enough for the whole result: a pair takes three bytes and its letter two, so the text never
    // grows.
    composed.reserve(utf8.size());
    std::string letter;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = composedLetterAt(utf8.substr(at), letter);
        if (length > 0) {
            composed += letter;
            // Steps over the mark too, so a second mark is not joined to the new letter: 'e',
            // U+0301, U+0308 becomes U+00E9 followed by U+0308.
            at += length;
        } else {
            composed += utf8[at];
            ++at;
        }
    }
    return composed;
}
