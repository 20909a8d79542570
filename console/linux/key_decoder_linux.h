// Turns the bytes that the terminal sends for keystrokes into the console's key codes, and the
// characters beyond ASCII, read in the terminal's character set (code_page.h), into text.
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
    // The key's codes, 1 or 2; 0 when the bytes are no key: a character, or nothing.
    int count = 0;
    int codes[2] = {0, 0};
    // A character other than ASCII, which arrives as text and never acts as a key: the bytes that
    // it becomes in the text (text_characters.h).
    std::string text;
    // Bytes sent for something that cannot be taken: a character that the text cannot keep or
    // has no equivalent for, or bytes that are no character. The console rings the bell.
    bool refused = false;
    // The terminal's answer to a question of one of its private modes (DECRPM, ESC [ ? mode ;
    // setting $ y), which is no key: the mode and its setting; -1 for any other bytes.
    int modeAnswered = -1;
    int modeSetting = 0;
};

// The key at the front of `bytes`, `quietMs` after the last of them arrived. An Escape, or the
// start of a sequence or of a UTF-8 character, counts as complete once `quietMs` reaches
// ESCAPE_WAIT_MS.
DecodedKey decodeKey(std::string_view bytes, int quietMs);
