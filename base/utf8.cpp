/*
 * Decodes, checks and encodes UTF-8 one character at a time. decodeUtf8 takes the length from the
 * lead byte through utf8Length, gathers six bits from each continuation byte, and lets isCharacter
 * judge the finished value. isUtf8 steps through a text with it and stops at the first malformed
 * character, while appendUtf8 goes the other way.
 */
#include "base/utf8.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool isCharacter(char32_t value, std::size_t length) {
    // Indexed by length, the smallest value that needs so many bytes: E0 80 80 gives 0 in three
    // bytes, below 0x800, so it is over-long.
    constexpr char32_t SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= SHORTEST[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

Utf8Character decodeUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = utf8Length(lead);
    if (length == 0) {
        return {MALFORMED_UTF8, 1};
    }
    constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & LEAD_BITS[length];
    for (std::size_t at = 1; at < length; ++at) {
        if (at == bytes.size()) {
            return {MALFORMED_UTF8, 0};
        }
        const auto next = static_cast<unsigned char>(bytes[at]);
        if (!isContinuation(next)) {
            return {MALFORMED_UTF8, at};
        }
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (next & 0x3Fu);
    }
    return {isCharacter(value, length) ? value : MALFORMED_UTF8, length};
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

bool isUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const Utf8Character character = decodeUtf8(bytes);
        // Tested before the step: a length of 0 comes only with MALFORMED_UTF8, so the loop cannot
        // stand still.
        if (character.value == MALFORMED_UTF8) {
            return false;
        }
        bytes.remove_prefix(character.length);
    }
    return true;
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
