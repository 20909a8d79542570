// The console's character set on Windows: the program hands the console UTF-16 made from the
// UTF-8 glyphs, so the glyphs stay UTF-8 and no other set is taken. Transliteration goes through
// Windows' own table of code page 852 and its best fit: a character that the table has no fit for
// comes back as the default character, and is none.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "console/code_page.h"

std::string localeCharacterSet() {
    return "UTF-8";
}

bool useTerminalCharacterSet(const std::string& name) {
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

const Glyph& glyphOf(unsigned char byte) {
    return codePageGlyph(byte);
}

TypedCharacter typedCharacterAt(std::string_view bytes) {
    return utf8CharacterAt(bytes);
}

bool terminalSendsUtf8() {
    return true;
}

// The console takes only UTF-8 here: a text in any other set is no text the program can read.
bool utf8InCharacterSet(const std::string& set, const std::string& utf8, std::string& converted) {
    if (!namesUtf8(set)) {
        return false;
    }
    converted = utf8;
    return true;
}

bool utf8FromCharacterSet(const std::string&, const std::string&, std::string&) {
    return false;
}

namespace {

constexpr unsigned CODE_PAGE_852 = 852;

}  // namespace

std::string transliterated(std::string_view utf8Character) {
    wchar_t wide[4];
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Character.data(),
                                               static_cast<int>(utf8Character.size()), wide, 4);
    if (wideLength <= 0) {
        return {};
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CODE_PAGE_852, 0, wide, wideLength, bytes, sizeof bytes,
                                           nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        return {};
    }
    return std::string(bytes, static_cast<std::size_t>(length));
}
