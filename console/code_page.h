// Code page 852 on the terminal: the character that each byte shows as, the byte that a typed
// character stands for, and names converted for the file system.
//
// Bytes 128 to 255 are CP852 as glibc and Windows have it, from a table of their own. For the
// control bytes the console's own glyphs are used (0x01 as U+263A, 0x1B as U+2190, 0x7F
// as U+2302, ...); 0 shows as a blank.
//
// The terminal speaks UTF-8 unless useTerminalCharacterSet names another character set. Glyphs
// are then sent in that set, and one that it lacks shows as an ASCII look-alike ('|' for the
// mark U+2551, '+' for a corner), as the one ASCII letter that iconv transliterates it to, or
// as '?'; typed characters are read in that set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG) as iconv names it, and "UTF-8"
// for the C and POSIX locales: a terminal there far more likely speaks UTF-8, which shows their
// ASCII as it is. The program's own locale stays "C".
std::string localeCharacterSet();

// Makes `name` the terminal's character set. False, and the set left as it was, when iconv lacks
// a conversion between it and UTF-8.
bool useTerminalCharacterSet(const std::string& name);

// At most four bytes of the terminal's character set, not terminated.
struct Glyph {
    unsigned char length;
    char bytes[4];
};

// The first four bytes of `bytes` as a glyph.
Glyph glyphFrom(std::string_view bytes);

// The glyph of `byte` in UTF-8, whatever the terminal's character set.
const Glyph& codePageGlyph(unsigned char byte);

// What the terminal is sent to show `byte` in one column. The newline's entry (U+25D9) is only
// its glyph: the screen writer starts a new row for it.
const Glyph& glyphOf(unsigned char byte);

struct TypedCharacter {
    // The bytes it takes; 0 while the bytes so far can still become a character.
    std::size_t length;
    // The character in UTF-8, for documentBytesOf (text_characters.h) to make a document's bytes
    // of; empty when the bytes are no character of the terminal's set.
    std::string utf8;
};

// The UTF-8 character at the front of `bytes`, which starts with a byte from 0x80 on.
TypedCharacter utf8CharacterAt(std::string_view bytes);

// The character at the front of what the terminal sent, which starts with a byte from 0x80 on.
TypedCharacter typedCharacterAt(std::string_view bytes);

// Whether the terminal sends UTF-8, in which a letter may come decomposed (composed_letters.h).
bool terminalSendsUtf8();

// The byte that one typed UTF-8 character stands for, -1 when the code page lacks it. The
// console's glyphs count too, except where the code page has the same character (0x15 and 0xF5
// both show as U+00A7, which gives 0xF5), and a blank gives 32.
int byteOfCharacter(std::string_view utf8Character);

// Names between code page 852 and UTF-8, the bytes below 128 as ASCII. False when the UTF-8 is
// not well formed or has a character that the code page lacks; every name has a UTF-8 form.
bool convertNameToUtf8(const std::string& name, std::string& converted);
bool convertNameFromUtf8(const std::string& name, std::string& converted);

// Plain text, for a text file: code page 852 in the character set `set`, every byte as its
// character and the control bytes as themselves, what `set` lacks as the platform transliterates
// it; and a text of `set` in UTF-8. False when the platform lacks the set, or `text` holds bytes
// that are no text of it.
bool plainTextFromCodePage(const std::string& set, const std::string& text, std::string& converted);
bool plainTextToUtf8(const std::string& set, const std::string& text, std::string& utf8);

// Whether `set` is UTF-8, under one of the names that locales give it.
bool namesUtf8(const std::string& set);

// The platform's transliteration into code page 852, for a character that the code page lacks:
// iconv's on Linux, the best fit of Windows' own code page tables there. What one whole UTF-8
// character is spelled as in code page 852 ("EUR" for the euro sign on Linux); empty when the
// platform has no spelling for it.
std::string transliterated(std::string_view utf8Character);

// The platform's part of the plain texts (code_page_linux.cpp, code_page_windows.cpp): UTF-8 in
// the set `set`, what it lacks transliterated, and a text of a set other than UTF-8 in UTF-8.
bool utf8InCharacterSet(const std::string& set, const std::string& utf8, std::string& converted);
bool utf8FromCharacterSet(const std::string& set, const std::string& text, std::string& utf8);
