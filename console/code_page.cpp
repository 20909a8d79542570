#include "console/code_page.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// The glyphs that a DOS console shows for the control bytes 1 to 31 and 127.
constexpr const char* CONTROL_GLYPHS[32] = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* DELETE_GLYPH = "\u2302";

// Code page 852 from byte 128 on, as Unicode: the same table as glibc's and Windows' CP852.
// clang-format off
constexpr std::uint16_t UPPER_HALF[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};
// clang-format on

constexpr char32_t NO_CHARACTER = 0xFFFFFFFF;

char32_t characterOfByte(unsigned char byte) {
    return byte < 128 ? char32_t{byte} : char32_t{UPPER_HALF[byte - 128]};
}

// Only characters of the code page, all in the Basic Multilingual Plane.
void appendUtf8(char32_t character, std::string& utf8) {
    const auto put = [&utf8](std::uint32_t byte) { utf8 += static_cast<char>(byte); };
    if (character < 0x80) {
        put(character);
    } else if (character < 0x800) {
        put(0xC0 | character >> 6);
        put(0x80 | (character & 0x3F));
    } else {
        put(0xE0 | character >> 12);
        put(0x80 | (character >> 6 & 0x3F));
        put(0x80 | (character & 0x3F));
    }
}

// The character that starts at `at`, which moves past it; NO_CHARACTER for bytes that are not
// UTF-8 (a stray or missing continuation, a longer form than needed, a surrogate, past U+10FFFF).
char32_t nextUtf8Character(const std::string& utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = utf8Length(lead);
    if (length == 0 || at + length > utf8.size()) {
        at = utf8.size();
        return NO_CHARACTER;
    }
    constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t character = lead & LEAD_BITS[length];
    for (std::size_t next = 1; next < length; ++next) {
        const auto byte = static_cast<unsigned char>(utf8[at + next]);
        if ((byte & 0xC0) != 0x80) {
            at = utf8.size();
            return NO_CHARACTER;
        }
        character = character << 6 | (byte & 0x3F);
    }
    at += length;
    constexpr char32_t SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < SHORTEST[length] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
        return NO_CHARACTER;
    }
    return character;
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
    std::map<char32_t, unsigned char> bytesOfCharacters;

    CodePage() {
        for (int byte = 0; byte < 256; ++byte) {
            glyphs[static_cast<std::size_t>(byte)] = glyphFrom(glyphOfByte(byte));
            bytesOfCharacters[characterOfByte(static_cast<unsigned char>(byte))] =
                static_cast<unsigned char>(byte);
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

    static std::string glyphOfByte(int byte) {
        if (byte < 32) {
            return CONTROL_GLYPHS[byte];
        }
        if (byte == 127) {
            return DELETE_GLYPH;
        }
        std::string utf8;
        appendUtf8(characterOfByte(static_cast<unsigned char>(byte)), utf8);
        return utf8;
    }
};

const CodePage& codePage() {
    static const CodePage* table = new CodePage;
    return *table;
}

}  // namespace

const Glyph& codePageGlyph(unsigned char byte) {
    return codePage().glyphs[byte];
}

TypedCharacter utf8CharacterAt(std::string_view bytes) {
    const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[0]));
    if (length == 0) {
        return {1, {}};
    }
    for (std::size_t at = 1; at < length && at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80 || byte > 0xBF) {
            return {at, {}};  // the byte that cut it short starts what comes next
        }
    }
    if (bytes.size() < length) {
        return {0, {}};
    }
    return {length, std::string(bytes.substr(0, length))};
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
    std::string utf8;
    for (const char byte : name) {
        appendUtf8(characterOfByte(static_cast<unsigned char>(byte)), utf8);
    }
    converted = std::move(utf8);
    return true;
}

bool convertNameFromUtf8(const std::string& name, std::string& converted) {
    const auto& bytesOf = codePage().bytesOfCharacters;
    std::string bytes;
    for (std::size_t at = 0; at < name.size();) {
        const auto found = bytesOf.find(nextUtf8Character(name, at));
        if (found == bytesOf.end()) {
            return false;
        }
        bytes += static_cast<char>(found->second);
    }
    converted = std::move(bytes);
    return true;
}

bool plainTextFromCodePage(const std::string& set, const std::string& text,
                           std::string& converted) {
    std::string utf8;
    return convertNameToUtf8(text, utf8) && utf8InCharacterSet(set, utf8, converted);
}

bool plainTextToUtf8(const std::string& set, const std::string& text, std::string& utf8) {
    if (!namesUtf8(set)) {
        return utf8FromCharacterSet(set, text, utf8);
    }
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(static_cast<unsigned char>(text[at]));
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (std::size_t next = at + 1; next < at + length; ++next) {
            if ((static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    utf8 = text;
    return true;
}

bool namesUtf8(const std::string& set) {
    std::string lower;
    for (const char letter : set) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return lower == "utf-8" || lower == "utf8";
}
