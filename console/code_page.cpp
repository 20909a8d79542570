#include "console/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>

#include "console/console.h"

namespace {

// The glyphs that a DOS console shows for the control bytes 1 to 31 and 127.
constexpr const char* CONTROL_GLYPHS[32] = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* DELETE_GLYPH = "\u2302";
// Shown for a byte that iconv could not convert, which a working glibc never leaves, and for a
// glyph that the terminal's character set lacks and that has no look-alike there.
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

Glyph glyphFrom(const std::string& utf8) {
    Glyph glyph{};
    glyph.length = static_cast<unsigned char>(utf8.size() < 4 ? utf8.size() : 4);
    std::memcpy(glyph.bytes, utf8.data(), glyph.length);
    return glyph;
}

struct CodePage {
    std::array<Glyph, 256> glyphs{};
    std::map<std::string, unsigned char, std::less<>> bytes;

    CodePage() {
        for (int byte = 0; byte < 256; ++byte) {
            glyphs[static_cast<std::size_t>(byte)] = glyphFrom(characterOf(byte));
        }
        // The bytes below 128 first, so that where a glyph and a code page character agree the
        // character's byte wins. 0 shows as a blank and the newline as itself: neither comes back.
        for (int byte = 1; byte < 128; ++byte) {
            const Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            if (byte != '\n') {
                bytes[std::string(glyph.bytes, glyph.length)] = static_cast<unsigned char>(byte);
            }
        }
        for (int byte = 128; byte < 256; ++byte) {
            const Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            bytes[std::string(glyph.bytes, glyph.length)] = static_cast<unsigned char>(byte);
        }
    }

    static std::string characterOf(int byte) {
        if (byte < 32) {
            return CONTROL_GLYPHS[byte];
        }
        if (byte == 127) {
            return DELETE_GLYPH;
        }
        if (byte < 128) {
            return std::string(1, static_cast<char>(byte));
        }
        std::string utf8;
        if (!convert("UTF-8", "CP852", std::string(1, static_cast<char>(byte)), utf8)) {
            return MISSING_GLYPH;
        }
        return utf8;
    }
};

const CodePage& codePage() {
    static const CodePage* table = new CodePage;
    return *table;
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

bool namesUtf8(const std::string& name) {
    return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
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
    for (const char byte : bytes) {
        if ((byte >= 0 && byte < ' ') || byte == 0x7F) {
            return true;
        }
    }
    return false;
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

// A UTF-8 character: `lead`'s length, with every byte after it a continuation byte.
TypedCharacter utf8CharacterAt(std::string_view bytes) {
    const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[0]));
    if (length == 0) {
        return {1, -1};
    }
    for (std::size_t at = 1; at < length && at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80 || byte > 0xBF) {
            return {at, -1};  // the byte that cut it short starts what comes next
        }
    }
    if (bytes.size() < length) {
        return {0, -1};
    }
    return {length, byteOfCharacter(bytes.substr(0, length))};
}

// No character set that a locale can name takes more than four bytes for a character.
constexpr std::size_t LONGEST_CHARACTER = 4;

// A character of another set: the shortest front of `bytes` that iconv takes as a whole one.
TypedCharacter otherCharacterAt(iconv_t converter, std::string_view bytes) {
    for (std::size_t length = 1; length <= LONGEST_CHARACTER; ++length) {
        if (length > bytes.size()) {
            return {0, -1};
        }
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = length;
        char utf8[16];
        char* out = utf8;
        std::size_t outLeft = sizeof utf8;
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            const auto made = static_cast<std::size_t>(out - utf8);
            return {length, byteOfCharacter(std::string_view(utf8, made))};
        }
        if (errno != EINVAL) {
            break;  // no character starts with these bytes
        }
    }
    return {1, -1};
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
    const CodePage& page = codePage();
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const Glyph& glyph = page.glyphs[byte];
        set.glyphs[byte] = glyphIn(name, std::string(glyph.bytes, glyph.length));
    }
    set.utf8 = false;
    return true;
}

const Glyph& glyphOf(unsigned char byte) {
    const TerminalCharacterSet& set = terminalSet();
    return set.utf8 ? codePage().glyphs[byte] : set.glyphs[byte];
}

TypedCharacter typedCharacterAt(std::string_view bytes) {
    const TerminalCharacterSet& set = terminalSet();
    return set.utf8 ? utf8CharacterAt(bytes) : otherCharacterAt(set.fromTerminal, bytes);
}

std::string textAsShown(std::string_view text) {
    std::string shown;
    for (const char byte : text) {
        const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
        shown.append(glyph.bytes, glyph.length);
    }
    return shown;
}

int byteOfCharacter(std::string_view utf8Character) {
    const auto& bytes = codePage().bytes;
    const auto found = bytes.find(utf8Character);
    return found == bytes.end() ? -1 : found->second;
}

std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool convertNameToUtf8(const std::string& name, std::string& converted) {
    return convert("UTF-8", "CP852", name, converted);
}

bool convertNameFromUtf8(const std::string& name, std::string& converted) {
    return convert("CP852", "UTF-8", name, converted);
}
