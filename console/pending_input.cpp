/*
 * Cuts keys and words out of buffered bytes, calling the reader it is given only when the buffer
 * does not suffice. Keys and words of standard input come from the same wordBytes, which keeps a
 * script's order. takeWord does the cutting for both word loops, which differ in what tells them
 * that no more bytes can follow. wordFromStandardInput leaves afterWord alone, so setting it is up
 * to the caller.
 */
#include "console/pending_input.h"

#include <utility>

#include "console/console_constants.h"

namespace {

bool isWordSpace(char byte) {
    // Where char is signed, bytes above 127 are negative and fall outside the range, so they
    // belong to words.
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

// Makes `count` bytes wait in wordBytes, as far as standard input has them. False when it ends
// before.
bool haveStandardInput(PendingInput& pending, ReadStandardInput read, std::size_t count) {
    while (pending.wordBytes.size() < count) {
        if (read(pending.wordBytes) != InputRead::MORE) {
            return false;
        }
    }
    return true;
}

// The line end (LF, or CR LF) that ended the line of the word just read is no key: a script gives
// a name on its own line and then the text.
void skipLineEndAfterWord(PendingInput& pending, ReadStandardInput read) {
    if (!haveStandardInput(pending, read, 1)) {
        return;
    }
    std::string& bytes = pending.wordBytes;
    // After a name from "name\r\nx" the rest is "\r\nx", and the next key is x. Only one line end
    // goes; a CR without LF stays and is given as a key.
    if (bytes[0] == '\n') {
        bytes.erase(0, 1);
    } else if (bytes[0] == '\r' && haveStandardInput(pending, read, 2) && bytes[1] == '\n') {
        bytes.erase(0, 2);
    }
}

}  // namespace

bool takeWord(std::string& bytes, bool atEnd, std::string& word) {
    std::size_t start = 0;
    while (start < bytes.size() && isWordSpace(bytes[start])) {
        ++start;
    }
    bytes.erase(0, start);
    std::size_t end = 0;
    while (end < bytes.size() && !isWordSpace(bytes[end])) {
        ++end;
    }
    // A word that reaches the end of the bytes may still grow: "ab" waits, and once "c " is added
    // it gives "abc". With `atEnd` it is taken as "ab".
    if (end == 0 || (end == bytes.size() && !atEnd)) {
        return false;
    }
    word.assign(bytes, 0, end);
    bytes.erase(0, end);
    return true;
}

void queueText(PendingInput& pending, std::string_view text) {
    for (const char byte : text) {
        pending.queuedCodes.push_back(byte);
        // char may be signed, so the byte is made unsigned before it is compared with the key
        // code.
        if (static_cast<unsigned char>(byte) == KEY_EXTENDED) {
            pending.queuedCodes.push_back(static_cast<char>(KEY_EXTENDED_SELF));
        }
    }
}

int takeQueuedCode(PendingInput& pending) {
    const auto code = static_cast<unsigned char>(pending.queuedCodes.front());
    pending.queuedCodes.erase(0, 1);
    return code;
}

int keyFromStandardInput(PendingInput& pending, ReadStandardInput read) {
    // The flag is cleared as it is read, so a line end after the first key is given as a key.
    if (std::exchange(pending.afterWord, false)) {
        skipLineEndAfterWord(pending, read);
    }
    if (!haveStandardInput(pending, read, 1)) {
        pending.ended = true;
        return INPUT_ENDED;
    }
    const auto key = static_cast<unsigned char>(pending.wordBytes.front());
    pending.wordBytes.erase(0, 1);
    return key;
}

bool wordFromStandardInput(PendingInput& pending, ReadStandardInput read, std::string& word) {
    bool atEnd = false;
    for (;;) {
        if (takeWord(pending.wordBytes, atEnd, word)) {
            return true;
        }
        // After AT_END the loop cuts once more, now with atEnd set, so a last word without
        // whitespace after it is still found. If there is none, it ends without another read.
        const InputRead gave = atEnd ? InputRead::ENDING : read(pending.wordBytes);
        if (gave == InputRead::ENDING) {
            pending.ended = true;
            return false;
        }
        atEnd = gave == InputRead::AT_END;
    }
}

bool wordFromAnswerLines(PendingInput& pending, ReadAnswerLine readLine, std::string& word) {
    for (;;) {
        if (takeWord(pending.wordBytes, pending.lineCut, word)) {
            pending.lineCut = false;
            return true;
        }
        // A cut line without a word ends the answer, while an ordinary empty line only leads to
        // reading the next one. The flag is cleared either way, so that it does not end a word of
        // a later line.
        if (pending.lineCut) {
            pending.lineCut = false;
            return false;
        }
        if (!readLine()) {
            return false;
        }
    }
}
