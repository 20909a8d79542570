// Turns the bytes that the terminal sends for keystrokes into the console's key codes; characters
// are read in the terminal's character set (code_page.h).
//
// Pure: it is given the bytes that have come and how long no further byte has come, and does no
// I/O, so that a thin reader around poll and read can drive it and a table can test it. Its only
// other input is the terminal's character set, chosen once when the console is opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How long a lone Escape waits for the rest of a sequence.
constexpr int ESCAPE_WAIT_MS = 50;
// The second code of a sequence that names no key the program knows.
constexpr int KEY_OTHER = 0;

struct DecodedKey {
    // Bytes taken from the front of the input; 0 when the key is not complete yet.
    std::size_t used = 0;
    // 0 when the bytes stand for nothing (a character that the code page lacks), else 1 or 2.
    int count = 0;
    int codes[2] = {0, 0};
};

// The key at the front of `bytes`, `quietMs` after the last of them arrived. An Escape, or the
// start of a sequence or of a UTF-8 character, counts as complete once `quietMs` reaches
// ESCAPE_WAIT_MS.
DecodedKey decodeKey(std::string_view bytes, int quietMs);
