/*
 * Ties each byte of code page 852 to Unicode in two senses: the glyph it shows as, and the
 * character it is in a name or a text. One shared table, built at first use and only read
 * afterwards, serves both. Display and typing use the glyphs, where byte 1 is U+263A; names and
 * plain text use the characters, where byte 1 stays U+0001. Plain text in another character set
 * passes through UTF-8, and the platform's functions do the step between the two.
 */
#include "console/code_page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>

#include "base/utf8.h"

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

char32_t characterOfByte(unsigned char byte) {
    // The table starts at byte 128, so 0x9F reads entry 31, which is U+010D. Control bytes give
    // themselves here, not their glyphs.
    return byte < 128 ? char32_t{byte} : char32_t{UPPER_HALF[byte - 128]};
}

struct CodePage {
    std::array<Glyph, 256> glyphs{};
    std::map<std::string, unsigned char, std::less<>> bytes;
    // Keyed by the character, not by the glyph: U+263A is missing here, so a file name that holds
    // it does not convert, though typing it gives byte 1.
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

// Built at the first call, which C++ makes safe between threads, and never deleted: the references
// that codePageGlyph hands out stay valid to the end of the program, static destructors included.
const CodePage& codePage() {
    static const CodePage* table = new CodePage;
    return *table;
}

}  // namespace

Glyph glyphFrom(std::string_view bytes) {
    Glyph glyph{};
    // Longer input is cut at four bytes, even inside a character. The UTF-8 glyphs of the table
    // take three at most, as they lie below U+10000.
    glyph.length = static_cast<unsigned char>(std::min(bytes.size(), sizeof glyph.bytes));
    std::memcpy(glyph.bytes, bytes.data(), glyph.length);
    return glyph;
}

const Glyph& codePageGlyph(unsigned char byte) {
    return codePage().glyphs[byte];
}

TypedCharacter utf8CharacterAt(std::string_view bytes) {
    const Utf8Character character = decodeUtf8(bytes);
    if (character.value == MALFORMED_UTF8) {
        return {character.length, {}};
    }
    return {character.length, std::string(bytes.substr(0, character.length))};
}

int byteOfCharacter(std::string_view utf8Character) {
    const auto& bytes = codePage().bytes;
    const auto found = bytes.find(utf8Character);
    // The whole view has to match one glyph, so two characters at once give -1. So does U+25D9,
    // since the newline is left out of the map. A byte that is found widens to 0 to 255, apart
    // from -1.
    return found == bytes.end() ? -1 : found->second;
}

bool convertNameToUtf8(const std::string& name, std::string& converted) {
    std::string utf8;
    for (const char byte : name) {
        appendUtf8(characterOfByte(static_cast<unsigned char>(byte)), utf8);
    }
    // Built aside and moved in last, so `name` and `converted` may be the same string.
    converted = std::move(utf8);
    return true;
}

bool convertNameFromUtf8(const std::string& name, std::string& converted) {
    const auto& bytesOf = codePage().bytesOfCharacters;
    std::string bytes;
    for (std::string_view rest = name; !rest.empty();) {
        const Utf8Character character = decodeUtf8(rest);
        // The loop moves on by the decoded length, so a character found here has to have a length
        // above 0. `converted` is written only after the loop and keeps its old value on a
        // failure.
        const auto found = bytesOf.find(character.value);
        if (found == bytesOf.end()) {
            return false;
        }
        bytes += static_cast<char>(found->second);
        rest.remove_prefix(character.length);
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
    // UTF-8 needs no conversion, only the check below that it is well formed; when that fails,
    // `utf8` is left as it was.
    if (!namesUtf8(set)) {
        return utf8FromCharacterSet(set, text, utf8);
    }
    if (!isUtf8(text)) {
        return false;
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
