// What a console has read and not yet given, and the rules by which it gives it, the same on
// every system: the codes that a typed character became, words cut from answer lines typed at the
// console, and keys and words from standard input where no console gives the keys (a script: the
// answers and the keys in the order the program would have them typed).
#pragma once

#include <string>
#include <string_view>

struct PendingInput {
    // Codes decoded and not yet given, each a byte: the second code of a two-code key, or the rest
    // of what a typed character became.
    std::string queuedCodes;
    // Answer lines typed at the console and not yet taken by a word, or what was read from
    // standard input and not yet taken by a word (or, with no console, by a key).
    std::string wordBytes;
    // The last answer line was ended as it stood (Ctrl-D, or Ctrl-Z on Windows): it ends the word
    // in it.
    bool lineCut = false;
    // With no console: the last read was a word, whose line end is no key.
    bool afterWord = false;
    // No read can give anything any more.
    bool ended = false;
};

// Takes a word from the front of `bytes` when one is there in full: followed by whitespace, or
// by the end of what can come (`atEnd`). Leading whitespace (bytes 9 to 13 and 32) is dropped
// either way; the byte that ends the word stays in `bytes`. The real consoles and the in-memory
// one cut answers out of their bytes so.
bool takeWord(std::string& bytes, bool atEnd, std::string& word);

// Gives the codes of a typed character's text in turn. 'O' with an acute accent is KEY_EXTENDED's
// own byte, which is given as the pair KEY_EXTENDED, KEY_EXTENDED_SELF that no real key gives.
void queueText(PendingInput& pending, std::string_view text);
// The first of the queued codes, which there must be.
int takeQueuedCode(PendingInput& pending);

// What a read of standard input gave: bytes; its end (a last word may stand in what came before);
// or nothing because the program is to end, which leaves even a last word untaken.
enum class InputRead { MORE, AT_END, ENDING };
using ReadStandardInput = InputRead (*)(std::string& bytes);

// The next key of standard input, or INPUT_ENDED, `ended` then set, once it has none.
int keyFromStandardInput(PendingInput& pending, ReadStandardInput read);
// The next word of standard input; false, `ended` then set, once it has none.
bool wordFromStandardInput(PendingInput& pending, ReadStandardInput read, std::string& word);

// Reads one answer line at the console into wordBytes, lineCut set where it was ended as it stood;
// false when no line can come.
using ReadAnswerLine = bool (*)();
// The next word of the answer lines; false when none can come, or when a line ended as it stood
// held no word (the user ended this answer with nothing in it).
bool wordFromAnswerLines(PendingInput& pending, ReadAnswerLine readLine, std::string& word);
