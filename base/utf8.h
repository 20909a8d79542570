// UTF-8, read and written by one rule wherever the program meets it: typed characters, names,
// text files, the console's UTF-16.
//
// Malformed input, one rule: a lead byte that starts no character (a stray continuation byte,
// 0xC0, 0xC1, 0xF5 and above) is one malformed byte; a character cut short by a byte that does not
// continue it is malformed up to that byte, which starts what comes next; a whole sequence that
// spells an over-long form, a surrogate or a value past U+10FFFF is malformed as a whole. A
// character that the end of the bytes cuts short may still be finished by bytes to come.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t MALFORMED_UTF8 = 0xFFFFFFFF;

struct Utf8Character {
    // The character, or MALFORMED_UTF8.
    char32_t value;
    // The bytes it takes; 0 when the end of the bytes cuts it short.
    std::size_t length;
};

// The character at the front of `bytes`, which is not empty.
Utf8Character decodeUtf8(std::string_view bytes);

// How many bytes the character that starts with `lead` takes: 1 to 4, or 0 when `lead` starts
// none.
std::size_t utf8Length(unsigned char lead);

// Whether the whole of `bytes` is well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// Appends the UTF-8 of `value`, a character (no surrogate, at most U+10FFFF).
void appendUtf8(char32_t value, std::string& utf8);
