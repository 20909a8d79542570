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
