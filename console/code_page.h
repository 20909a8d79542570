// Code page 852 on a UTF-8 terminal: the character that each byte shows as, the byte that a typed
// character stands for, and names converted for the file system.
//
// Bytes 128 to 255 are glibc's CP852, read through iconv once. iconv gives the control bytes as
// controls, so for them the console's own glyphs are used (0x01 as U+263A, 0x1B as U+2190, 0x7F
// as U+2302, ...); 0 shows as a blank.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// At most four bytes of UTF-8, not terminated.
struct Glyph {
    unsigned char length;
    char bytes[4];
};

// What the terminal is sent to show `byte` in one column. The newline's entry (U+25D9) is only
// its glyph: the screen writer starts a new row for it.
const Glyph& glyphOf(unsigned char byte);

// The byte that one typed UTF-8 character stands for, -1 when the code page lacks it. The
// console's glyphs count too, except where the code page has the same character (0x15 and 0xF5
// both show as U+00A7, which gives 0xF5), and a blank gives 32.
int byteOfCharacter(std::string_view utf8Character);

// How many bytes the UTF-8 character that starts with `lead` takes: 1 to 4, or 0 when `lead`
// cannot start one.
std::size_t utf8Length(unsigned char lead);

// Names as iconv converts them: code page 852 both ways, the bytes below 128 as ASCII.
// False when the text has a byte or character that the other side lacks.
bool convertNameToUtf8(const std::string& name, std::string& converted);
bool convertNameFromUtf8(const std::string& name, std::string& converted);
