// The keys that a console reads from its keyboard, as every console gives them: a key's codes in
// turn, a character's text as codes that never act as keys, and the answer lines that the console
// edits and echoes itself, as a terminal's line mode would. Each console says only how it reads a
// key, rings, echoes and erases (TypedKeys); what is done with the keys is written here once.
#pragma once

#include <string>
#include <string_view>

#include "console/pending_input.h"

// One key as a console decodes it.
struct KeyCodes {
    // The key's codes, 1 or 2; 0 when it is no key: a character beyond ASCII, or nothing.
    int count = 0;
    int codes[2] = {0, 0};
    // A character beyond ASCII, which arrives as text and never acts as a key: the bytes that it
    // becomes in the text (text_characters.h).
    std::string text;
    // A character that the text cannot keep or has no equivalent for, or bytes that are no
    // character: the console rings the bell.
    bool refused = false;
};

// What Ctrl-C, Ctrl-\ or Ctrl-Z do in an answer that the console edits.
enum class AnswerControl {
    // The key ends the input, as the signal or the console break that it stands for.
    ENDS_INPUT,
    // Nothing happens.
    IGNORED,
    // It is typed into the answer like any other byte.
    TYPED,
    // What follows up to Enter is no part of the answer, and Enter ends it as it stands (Ctrl-Z in
    // Windows' own line input).
    CUTS_AT_ENTER,
};

struct TypedKeys {
    // The next key from the keyboard; false when none can come.
    bool (*nextKey)(KeyCodes& key);
    void (*ringBell)();
    // The console's own cursor: hidden while a key is awaited, shown for an answer.
    void (*showCursor)(bool shown);
    // Shows typed bytes of an answer on the screen, and takes the last one off again.
    void (*echo)(std::string_view bytes);
    void (*eraseEchoed)();
    // Puts the screen on the console: an answer line as typed reaches it before whatever the
    // program shows next, as the console's own echo would, even when it was typed ahead.
    void (*putScreen)();
    AnswerControl (*controlInAnswer)(int code);
    // How CUTS_AT_ENTER shows in the answer.
    std::string_view cutShown;
};

// Whether `key` gives codes: a key, or text that cannot act as one.
bool givesKey(const KeyCodes& key);

// The next code for readKey from the keyboard: a key's first code (its second waits in `pending`),
// or the first of a character's text; a character that cannot be kept, or whose byte would act as
// a key, rings the bell and gives nothing. INPUT_ENDED, `ended` then set, once no key can come.
int keyFromKeyboard(PendingInput& pending, const TypedKeys& keys);

// Reads one answer line from the keyboard into wordBytes: Backspace erases, Enter ends the line,
// Ctrl-D ends it as it stands, Ctrl-C, Ctrl-\ and Ctrl-Z as the console says; keys that name no
// character are dropped. False when no line can come.
bool answerLineFromKeyboard(PendingInput& pending, const TypedKeys& keys);

// The next code for readKey: what is queued first, then INPUT_ENDED once `ended`, then a key from
// the keyboard, or where keys do not come from it (`fromKeyboard` false) from standard input.
int readConsoleKey(PendingInput& pending, bool ended, const TypedKeys& keys, bool fromKeyboard,
                   ReadStandardInput read);
// The next word for readWord, from answer lines (`readLine`, null when the answers come from
// standard input, which `read` reads). False when none came; `word` is then untouched.
bool readConsoleWord(PendingInput& pending, bool ended, const TypedKeys& keys,
                     bool keysFromKeyboard, ReadAnswerLine readLine, ReadStandardInput read,
                     std::string& word);
