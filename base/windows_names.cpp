#include "base/windows_names.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;

// The code point that starts at `at`, which moves past it; NOT_UTF8 for a stray or missing
// continuation byte, a longer form than needed, a surrogate or a value past U+10FFFF.
char32_t nextCodePoint(const std::string& utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return NOT_UTF8;
    }
    for (std::size_t next = 1; next < length; ++next, ++at) {
        if (at >= utf8.size() || (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
            return NOT_UTF8;
        }
        value = value << 6 | (static_cast<unsigned char>(utf8[at]) & 0x3Fu);
    }
    constexpr char32_t SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SHORTEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return NOT_UTF8;
    }
    return value;
}

void appendUtf8(char32_t value, std::string& utf8) {
    const auto put = [&utf8](char32_t byte) { utf8 += static_cast<char>(byte); };
    if (value < 0x80) {
        put(value);
    } else if (value < 0x800) {
        put(0xC0 | value >> 6);
        put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        put(0xE0 | value >> 12);
        put(0x80 | (value >> 6 & 0x3F));
        put(0x80 | (value & 0x3F));
    } else {
        put(0xF0 | value >> 18);
        put(0x80 | (value >> 12 & 0x3F));
        put(0x80 | (value >> 6 & 0x3F));
        put(0x80 | (value & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isSeparator(char byte) {
    return byte == '/' || byte == '\\';
}

// Device names that Windows opens whatever the folder, also before an extension. The digits
// include the superscripts ¹ ² ³, which Windows takes as 1 2 3 in COM and LPT.
bool isReservedDeviceName(std::string_view part) {
    const std::size_t dot = part.find('.');
    std::string_view base = part.substr(0, dot);
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    std::string upper;
    for (const char byte : base) {
        upper += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte;
    }
    constexpr std::array<std::string_view, 6> NAMES = {"CON", "PRN",    "AUX",
                                                       "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view name : NAMES) {
        if (upper == name) {
            return true;
        }
    }
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
        return false;
    }
    const std::string_view digit = std::string_view(upper).substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00B9" ||
           digit == "\u00B2" || digit == "\u00B3";
}

bool isNameablePart(std::string_view part) {
    if (part == "." || part == "..") {
        return true;
    }
    if (part.back() == '.' || part.back() == ' ') {
        return false;
    }
    for (const char byte : part) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit < 32 || std::string_view("<>:\"|?*").find(byte) != std::string_view::npos) {
            return false;
        }
    }
    return !isReservedDeviceName(part);
}

}  // namespace

bool utf16NameOf(const std::string& utf8, std::u16string& wide) {
    std::u16string units;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t value = nextCodePoint(utf8, at);
        if (value == NOT_UTF8) {
            return false;
        }
        if (value < 0x10000) {
            units += static_cast<char16_t>(value);
        } else {
            units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
    }
    wide = std::move(units);
    return true;
}

std::string utf8NameOf(const std::u16string& wide) {
    std::string utf8;
    for (std::size_t at = 0; at < wide.size(); ++at) {
        const char16_t unit = wide[at];
        if (isHighSurrogate(unit) && at + 1 < wide.size() && isLowSurrogate(wide[at + 1])) {
            appendUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (wide[at + 1] - 0xDC00u),
                       utf8);
            ++at;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            utf8 += '\xFF';
        } else {
            appendUtf8(unit, utf8);
        }
    }
    return utf8;
}

bool windowsCanUseName(const std::string& utf8) {
    std::string_view rest = utf8;
    const bool hasDrive =
        rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (hasDrive) {
        rest.remove_prefix(2);
    }
    bool named = false;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) {
            ++end;
        }
        const std::string_view part = rest.substr(0, end);
        if (!part.empty()) {
            if (!isNameablePart(part)) {
                return false;
            }
            named = true;
        }
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    return named;
}

bool isWildcardPattern(const std::u16string& argument) {
    return argument.find_first_of(u"*?") != std::u16string::npos;
}
