// Which character of a text becomes which bytes of a document, and which is refused: one rule
// for a character typed at a terminal or a console and for one read from a text file.
//
// A character that code page 852 holds is its byte, but for the two that a document file cannot
// keep, since it stores a space as 0xC7 and a line break as 0xFF: the no-break space (0xFF)
// becomes a space, and `ă` (0xC7) is refused. A character that the code page lacks becomes what
// the platform transliterates it to (code_page.h; on Linux iconv's: "…" as "...", "€" as
// "EUR", "–" as "-", "„" as ",,") and is refused where that has nothing to offer. The console's
// glyphs for the control bytes (U+2190 for Escape, U+266A for the carriage return, ...) are those
// bytes: whether one of them may stand as text where it comes is for the caller to say.
#pragma once

#include <string>
#include <string_view>

// The bytes that one whole UTF-8 character becomes in a document; empty when it is refused.
// A character below 128 is its own byte. Bytes that are no UTF-8 character are refused too.
std::string documentBytesOf(std::string_view utf8Character);

// Where a typed character arrives: among the keys that readKey gives, or in an answer that the
// console edits itself.
enum class TypedInto { KEYS, ANSWER };

// Whether `text`, what one typed character becomes, holds a byte that is a key where it arrives:
// Escape, Backspace or Enter among keys; in an answer Enter, the newline, Backspace, Ctrl-C,
// Ctrl-D, Ctrl-\ and Ctrl-Z. The console refuses such a character, with the bell: a character that
// arrives as text never acts as a key. Anywhere else its byte is text, as it is typed with Ctrl.
bool actsAsKey(std::string_view text, TypedInto place);

// documentBytesOf for a character read from a text file, where the console's glyphs are just
// characters that the code page lacks: "→" there is the "->" that iconv makes of it, not the
// byte that shows as it, which would change the text (U+266A is the line break's byte).
std::string documentBytesOfPlainText(std::string_view utf8Character);
