#include "console/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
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
// Shown for a byte that iconv could not convert, which a working glibc never leaves.
constexpr const char* MISSING_GLYPH = "?";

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

}  // namespace

const Glyph& glyphOf(unsigned char byte) {
    return codePage().glyphs[byte];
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
