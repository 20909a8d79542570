/*
 * Converts names between UTF-8 and UTF-16 and judges by the text alone, without asking the system,
 * whether Windows can use a path. windowsCanUseName refuses device prefixes, takes off a drive,
 * then splits the rest at separators and hands each non-empty part to isNameablePart, which ends
 * with the reserved device names. The two conversions go through decodeUtf8 and appendUtf8, and
 * split or join surrogate pairs themselves.
 */
#include "base/windows_names.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "base/utf8.h"

namespace {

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
    // Cut at the first dot, then the spaces before it go: "con .tar.gz" is compared as CON. With
    // no dot, npos makes substr take the whole part.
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
    // The whole rest must be one digit, so COM10 and COM0 pass as ordinary names.
    const std::string_view digit = std::string_view(upper).substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00B9" ||
           digit == "\u00B2" || digit == "\u00B3";
}

// \\.\ and \\?\ before a name give it to the system as it stands, past the checks above:
// \\.\PhysicalDrive0, \\.\pipe\... and the like are devices, no files.
bool namesADeviceDirectly(std::string_view name) {
    return name.size() >= 3 && isSeparator(name[0]) && isSeparator(name[1]) &&
           (name[2] == '.' || name[2] == '?') && (name.size() == 3 || isSeparator(name[3]));
}

bool isNameablePart(std::string_view part) {
    if (part == "." || part == "..") {
        return true;
    }
    // back() needs a part that is not empty, which windowsCanUseName sees to.
    if (part.back() == '.' || part.back() == ' ') {
        return false;
    }
    for (const char byte : part) {
        // Unsigned, since where char is signed the bytes of multi-byte characters would be
        // negative and fall below 32.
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
    for (std::string_view rest = utf8; !rest.empty();) {
        const Utf8Character character = decodeUtf8(rest);
        if (character.value == MALFORMED_UTF8) {
            return false;
        }
        rest.remove_prefix(character.length);
        const char32_t value = character.value;
        if (value < 0x10000) {
            units += static_cast<char16_t>(value);
        } else {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200
            // give 0xDE00.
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
            // The low half is used up; without this step it would be met again as a lone
            // surrogate.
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
    // Asked before the split, which drops separators: \\.\pipe\x would otherwise pass as the parts
    // ".", "pipe" and "x".
    if (namesADeviceDirectly(rest)) {
        return false;
    }
    const bool hasDrive =
        rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (hasDrive) {
        // Taken off before the parts are checked, as isNameablePart refuses a colon.
        rest.remove_prefix(2);
    }
    // Stays false for "", "/" and "C:\", which hold no part to name a file.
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
        // The separator goes too, except after the last part, where end + 1 would run past the
        // view.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    return named;
}

bool isWildcardPattern(const std::u16string& argument) {
    return argument.find_first_of(u"*?") != std::u16string::npos;
}
