/*
 * Turns one UTF-8 character into document bytes, or into an empty string when it is refused. A
 * character of 0x80 and up is looked up in the code page first and transliterated only when that
 * has no byte for it, and either result passes the storage rule last. Plain text takes the same
 * path, then replaces a glyph's control byte by its transliteration.
 */
#include "console/text_characters.h"

#include <algorithm>

#include "base/control_byte.h"
#include "base/document_codes.h"
#include "console/code_page.h"
#include "console/console_constants.h"

namespace {

// The rule for the two codes a document file cannot keep as they are, over every byte.
std::string keptInADocument(std::string bytes) {
    // One refused byte empties the whole result, so a spelling is never kept in part.
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) == SPACE_CODE) {
            return {};
        }
        if (static_cast<unsigned char>(byte) == LINE_BREAK_CODE) {
            byte = ' ';
        }
    }
    return bytes;
}

// A transliteration into a control byte is none: Windows' best fit takes the ellipsis for 0x07,
// which shows as a bullet.
std::string printable(std::string bytes) {
    return std::any_of(bytes.begin(), bytes.end(), isControlByte) ? std::string() : bytes;
}

constexpr unsigned char KEYS[] = {KEY_ESCAPE, KEY_BACKSPACE, KEY_ENTER};
constexpr unsigned char ANSWER_KEYS[] = {
    KEY_ENTER, '\n', KEY_BACKSPACE, KEY_CTRL_C, KEY_CTRL_D, KEY_CTRL_Z, KEY_CTRL_BACKSLASH,
};

template <std::size_t COUNT>
bool holdsOneOf(std::string_view text, const unsigned char (&keys)[COUNT]) {
    for (const char byte : text) {
        for (const unsigned char key : keys) {
            if (static_cast<unsigned char>(byte) == key) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string documentBytesOf(std::string_view utf8Character) {
    if (utf8Character.empty()) {
        return {};
    }
    // Neither code that keptInADocument looks for is below 0x80, so this branch can skip it.
    if (static_cast<unsigned char>(utf8Character[0]) < 0x80) {
        return utf8Character.size() == 1 ? std::string(utf8Character) : std::string();
    }
    const int byte = byteOfCharacter(utf8Character);
    if (byte >= 0) {
        return keptInADocument(std::string(1, static_cast<char>(byte)));
    }
    return keptInADocument(printable(transliterated(utf8Character)));
}

bool actsAsKey(std::string_view text, TypedInto place) {
    return place == TypedInto::KEYS ? holdsOneOf(text, KEYS) : holdsOneOf(text, ANSWER_KEYS);
}

std::string documentBytesOfPlainText(std::string_view utf8Character) {
    std::string bytes = documentBytesOf(utf8Character);
    // An empty character gives empty bytes, so the size test also guards the index. A real tab
    // stays a tab, since its first byte is below 0x80.
    const bool glyph = bytes.size() == 1 && static_cast<unsigned char>(utf8Character[0]) >= 0x80 &&
                       isControlByte(bytes[0]);
    return glyph ? keptInADocument(printable(transliterated(utf8Character))) : bytes;
}
