// The terminal's character set on Linux: the locale's, through iconv, when it is not UTF-8; and
// transliteration through glibc's iconv, in the program's locale, which stays "C".
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>

#include "base/control_byte.h"
#include "console/code_page.h"

namespace {

// Shown for a glyph that the terminal's character set lacks and that has no look-alike there.
constexpr const char* MISSING_GLYPH = "?";

// ASCII look-alikes of the glyphs that a terminal's character set may lack: code page 852's box
// drawing and blocks, and the console's symbols for the control bytes.
struct LookAlike {
    const char* glyph;
    char ascii;
};
constexpr LookAlike LOOK_ALIKES[] = {
    {"\u2502", '|'}, {"\u2551", '|'}, {"\u2195", '|'}, {"\u21A8", '|'}, {"\u2500", '-'},
    {"\u2550", '-'}, {"\u25AC", '-'}, {"\u2194", '-'}, {"\u250C", '+'}, {"\u2510", '+'},
    {"\u2514", '+'}, {"\u2518", '+'}, {"\u251C", '+'}, {"\u2524", '+'}, {"\u252C", '+'},
    {"\u2534", '+'}, {"\u253C", '+'}, {"\u2554", '+'}, {"\u2557", '+'}, {"\u255A", '+'},
    {"\u255D", '+'}, {"\u2560", '+'}, {"\u2563", '+'}, {"\u2566", '+'}, {"\u2569", '+'},
    {"\u256C", '+'}, {"\u2591", '#'}, {"\u2592", '#'}, {"\u2593", '#'}, {"\u2588", '#'},
    {"\u2584", '#'}, {"\u2580", '#'}, {"\u2191", '^'}, {"\u25B2", '^'}, {"\u2193", 'v'},
    {"\u25BC", 'v'}, {"\u2192", '>'}, {"\u25BA", '>'}, {"\u2190", '<'}, {"\u25C4", '<'},
    {"\u263A", 'o'}, {"\u263B", 'o'}, {"\u25CB", 'o'}, {"\u25D9", 'o'}, {"\u2642", 'o'},
    {"\u2640", 'o'}, {"\u2665", '*'}, {"\u2666", '*'}, {"\u2663", '*'}, {"\u2660", '*'},
    {"\u2022", '*'}, {"\u263C", '*'}, {"\u25D8", '#'}, {"\u203C", '!'}, {"\u221F", 'L'},
    {"\u25A0", '#'}, {"\u00AB", '<'}, {"\u00BB", '>'}, {"\u00AC", '-'}, {"\u00A0", ' '},
};

// Runs iconv over the whole of `input`; false on any byte or character it cannot convert.
bool convert(const char* to, const char* from, const std::string& input, std::string& output) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::string result(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
        return false;
    }
    result.resize(result.size() - outLeft);
    output = std::move(result);
    return true;
}

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// The terminal's character set, when it is not UTF-8.
struct TerminalCharacterSet {
    bool utf8 = true;
    std::array<Glyph, 256> glyphs{};
    // From the terminal's set to UTF-8, for typed characters.
    iconv_t fromTerminal = NO_CONVERTER;
};

TerminalCharacterSet& terminalSet() {
    static TerminalCharacterSet* set = new TerminalCharacterSet;
    return *set;
}

const char* lookAlikeOf(const std::string& utf8) {
    for (const LookAlike& lookAlike : LOOK_ALIKES) {
        if (utf8 == lookAlike.glyph) {
            return &lookAlike.ascii;
        }
    }
    return nullptr;
}

// Whether `bytes` has a byte that a terminal could take for a control of its own.
bool hasControlByte(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), isControlByte);
}

// `utf8` in the character set `name`, else its look-alike, else the one printable ASCII byte that
// iconv transliterates it to, else MISSING_GLYPH.
Glyph glyphIn(const std::string& name, const std::string& utf8) {
    std::string converted;
    if (convert(name.c_str(), "UTF-8", utf8, converted) && !converted.empty() &&
        converted.size() <= sizeof Glyph::bytes && !hasControlByte(converted)) {
        return glyphFrom(converted);
    }
    if (const char* lookAlike = lookAlikeOf(utf8)) {
        return glyphFrom(std::string(1, *lookAlike));
    }
    if (convert((name + "//TRANSLIT").c_str(), "UTF-8", utf8, converted) && converted.size() == 1 &&
        converted[0] > ' ' && converted[0] < 0x7F && converted[0] != '?') {
        return glyphFrom(converted);
    }
    return glyphFrom(MISSING_GLYPH);
}

// No character set that a locale can name takes more than four bytes for a character.
constexpr std::size_t LONGEST_CHARACTER = 4;

// A character of another set: the shortest front of `bytes` that iconv takes as a whole one.
TypedCharacter otherCharacterAt(iconv_t converter, std::string_view bytes) {
    for (std::size_t length = 1; length <= LONGEST_CHARACTER; ++length) {
        if (length > bytes.size()) {
            return {0, {}};
        }
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = length;
        char utf8[16];
        char* out = utf8;
        std::size_t outLeft = sizeof utf8;
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            const auto made = static_cast<std::size_t>(out - utf8);
            return {length, std::string(utf8, made)};
        }
        if (errno != EINVAL) {
            break;  // no character starts with these bytes
        }
    }
    return {1, {}};
}

// What glibc's transliteration puts where it has nothing better.
constexpr std::string_view NO_TRANSLITERATION = "?";

// One converter for the whole run: it is asked only for characters that the code page lacks.
iconv_t transliterator() {
    static const iconv_t converter = iconv_open("CP852//TRANSLIT", "UTF-8");
    return converter;
}

}  // namespace

std::string localeCharacterSet() {
    const char* locale = setlocale(LC_CTYPE, "");
    std::string set = "UTF-8";
    if (locale != nullptr && std::strcmp(locale, "C") != 0 && std::strcmp(locale, "POSIX") != 0 &&
        *nl_langinfo(CODESET) != '\0') {
        set = nl_langinfo(CODESET);
    }
    setlocale(LC_CTYPE, "C");
    return set;
}

bool useTerminalCharacterSet(const std::string& name) {
    TerminalCharacterSet& set = terminalSet();
    if (namesUtf8(name)) {
        set.utf8 = true;
        return true;
    }
    const iconv_t toTerminal = iconv_open(name.c_str(), "UTF-8");
    if (toTerminal == NO_CONVERTER) {
        return false;
    }
    iconv_close(toTerminal);
    const iconv_t fromTerminal = iconv_open("UTF-8", name.c_str());
    if (fromTerminal == NO_CONVERTER) {
        return false;
    }
    if (set.fromTerminal != NO_CONVERTER) {
        iconv_close(set.fromTerminal);
    }
    set.fromTerminal = fromTerminal;
    for (int byte = 0; byte < 256; ++byte) {
        const Glyph& glyph = codePageGlyph(static_cast<unsigned char>(byte));
        set.glyphs[static_cast<std::size_t>(byte)] =
            glyphIn(name, std::string(glyph.bytes, glyph.length));
    }
    set.utf8 = false;
    return true;
}

const Glyph& glyphOf(unsigned char byte) {
    const TerminalCharacterSet& set = terminalSet();
    return set.utf8 ? codePageGlyph(byte) : set.glyphs[byte];
}

TypedCharacter typedCharacterAt(std::string_view bytes) {
    const TerminalCharacterSet& set = terminalSet();
    return set.utf8 ? utf8CharacterAt(bytes) : otherCharacterAt(set.fromTerminal, bytes);
}

bool terminalSendsUtf8() {
    return terminalSet().utf8;
}

bool utf8InCharacterSet(const std::string& set, const std::string& utf8, std::string& converted) {
    if (namesUtf8(set)) {
        converted = utf8;
        return true;
    }
    return convert((set + "//TRANSLIT").c_str(), "UTF-8", utf8, converted);
}

bool utf8FromCharacterSet(const std::string& set, const std::string& text, std::string& utf8) {
    return convert("UTF-8", set.c_str(), text, utf8);
}

std::string transliterated(std::string_view utf8Character) {
    const iconv_t converter = transliterator();
    if (converter == NO_CONVERTER) {
        return {};
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8Character.data());
    std::size_t inLeft = utf8Character.size();
    char bytes[64];
    char* out = bytes;
    std::size_t outLeft = sizeof bytes;
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    const std::string_view made(bytes, static_cast<std::size_t>(out - bytes));
    return made == NO_TRANSLITERATION ? std::string() : std::string(made);
}
