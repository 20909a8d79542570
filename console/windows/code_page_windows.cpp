// The console's character set on Windows: the program hands the console UTF-16 made from the
// UTF-8 glyphs, so the glyphs stay UTF-8 and no other set is taken.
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
