#include "console/windows_input.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "console/console_constants.h"
#include "console/text_characters.h"
#include "console/windows_ending.h"
#include "console/windows_keys.h"
#include "console/windows_screen.h"
#include "console/words.h"

namespace {

constexpr DWORD READ_SIZE = 4096;
constexpr DWORD RECORDS_AT_ONCE = 64;

struct WindowsInput {
    HANDLE keyInput = nullptr;
    bool wordsFromKeys = false;
    // Keys that the console gave and no read has taken yet, typed ahead.
    std::deque<ConsoleKeyCodes> keys;
    // Codes taken from a key and not yet given, each a byte: the second code of a two-code key,
    // or the rest of what a typed character became.
    std::string queuedCodes;
    // Answer lines not yet taken by a word, or what was read from standard input and not yet
    // taken by a word (or, with no console, by a key).
    std::string wordBytes;
    // The last line from the console was ended with Ctrl-D or Ctrl-Z: it ends the word in it.
    bool lineCut = false;
    // With no console: the last read was a word, whose line end is no key.
    bool afterWord = false;
    bool ended = false;
};

WindowsInput& input() {
    static WindowsInput* state = new WindowsInput;
    return *state;
}

bool endingCame() {
    return endingNumber() != 0;
}

void takeRecord(WindowsInput& state, const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) {
        return;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const ConsoleKeyCodes codes = keyCodesOf(
        ConsoleKeyEvent{key.bKeyDown != 0, key.wVirtualKeyCode,
                        static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
    if (codes.count == 0 && codes.text.empty() && !codes.refused) {
        return;
    }
    // A key held down comes as one event with a count.
    const int repeats = key.bKeyDown != 0 && key.wRepeatCount > 1 ? key.wRepeatCount : 1;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        state.keys.push_back(codes);
    }
}

// Takes the events that the console holds, without waiting. False when it can give none again.
bool takeWaitingEvents(WindowsInput& state) {
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(state.keyInput, &waiting) == 0) {
        return false;
    }
    while (waiting > 0) {
        INPUT_RECORD records[RECORDS_AT_ONCE];
        DWORD read = 0;
        if (ReadConsoleInputW(state.keyInput, records, std::min(waiting, RECORDS_AT_ONCE), &read) ==
                0 ||
            read == 0) {
            return false;
        }
        for (DWORD at = 0; at < read; ++at) {
            takeRecord(state, records[at]);
        }
        waiting -= read;
    }
    return true;
}

// Waits until the console has input; false when an ending came or the console failed.
bool waitForConsole(WindowsInput& state) {
    HANDLE handles[2] = {state.keyInput, static_cast<HANDLE>(endingEvent())};
    const DWORD count = handles[1] != nullptr ? 2 : 1;
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    return waited == WAIT_OBJECT_0 && !endingCame();
}

// The next key from the console. The screen is put on the console first unless a key is there
// already: the program will then go on at once, and what it draws next replaces this screen
// before anyone could see it. A screen that cannot be shown any more ends the input.
bool nextConsoleKey(WindowsInput& state, ConsoleKeyCodes& key) {
    for (;;) {
        if (endingCame()) {
            return false;
        }
        if (!state.keys.empty()) {
            key = std::move(state.keys.front());
            state.keys.pop_front();
            return true;
        }
        if (!takeWaitingEvents(state)) {
            return false;
        }
        if (!state.keys.empty()) {
            continue;
        }
        putScreenOnConsole();
        if (screenFailed() || !waitForConsole(state)) {
            return false;
        }
    }
}

int endInput(WindowsInput& state) {
    state.ended = true;
    return INPUT_ENDED;
}

// Reads what standard input has into `wordBytes`: false at its end, when it failed, or when an
// ending cut the read short.
bool readStandardInput(WindowsInput& state) {
    putScreenOnConsole();
    if (screenFailed() || endingCame()) {
        return false;
    }
    char bytes[READ_SIZE];
    DWORD read = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, READ_SIZE, &read, nullptr) == 0 ||
        read == 0 || endingCame()) {
        return false;
    }
    state.wordBytes.append(bytes, read);
    return true;
}

bool haveStandardInput(WindowsInput& state, std::size_t count) {
    while (state.wordBytes.size() < count) {
        if (!readStandardInput(state)) {
            return false;
        }
    }
    return true;
}

// The line end (LF, or CR LF) that ended the line of the word just read is no key: a script gives
// a name on its own line and then the text.
void skipLineEndAfterWord(WindowsInput& state) {
    if (!haveStandardInput(state, 1)) {
        return;
    }
    if (state.wordBytes[0] == '\n') {
        state.wordBytes.erase(0, 1);
    } else if (state.wordBytes[0] == '\r' && haveStandardInput(state, 2) &&
               state.wordBytes[1] == '\n') {
        state.wordBytes.erase(0, 2);
    }
}

int keyFromStandardInput(WindowsInput& state) {
    if (std::exchange(state.afterWord, false)) {
        skipLineEndAfterWord(state);
    }
    if (!haveStandardInput(state, 1)) {
        return endInput(state);
    }
    const auto key = static_cast<unsigned char>(state.wordBytes.front());
    state.wordBytes.erase(0, 1);
    return key;
}

// Gives the codes of a typed character's text in turn. 'O' with an acute accent is KEY_EXTENDED's
// own byte, which is given as the pair KEY_EXTENDED, KEY_EXTENDED_SELF that no real key gives.
void queueText(WindowsInput& state, std::string_view text) {
    for (const char byte : text) {
        state.queuedCodes.push_back(byte);
        if (static_cast<unsigned char>(byte) == KEY_EXTENDED) {
            state.queuedCodes.push_back(static_cast<char>(KEY_EXTENDED_SELF));
        }
    }
}

int takeQueuedCode(WindowsInput& state) {
    const auto code = static_cast<unsigned char>(state.queuedCodes.front());
    state.queuedCodes.erase(0, 1);
    return code;
}

// A key, or text that cannot act as one.
bool givesKey(const ConsoleKeyCodes& key) {
    return key.count > 0 || (!key.text.empty() && !actsAsKey(key.text, TypedInto::KEYS));
}

int keyFromConsole(WindowsInput& state) {
    showConsoleCursor(false);
    for (;;) {
        ConsoleKeyCodes key;
        if (!nextConsoleKey(state, key)) {
            return endInput(state);
        }
        if (key.count > 0) {
            if (key.count == 2) {
                state.queuedCodes.push_back(static_cast<char>(key.codes[1]));
            }
            return key.codes[0];
        }
        if (givesKey(key)) {
            queueText(state, key.text);
            return takeQueuedCode(state);
        }
        // A character that the text cannot keep, or whose byte would act as a key here.
        ringBell();
    }
}

// Ctrl-Z ends an answer as Windows' own line input does: what follows it up to Enter is no part
// of the answer.
constexpr std::string_view CTRL_Z_SHOWN = "^Z";

// The answer as typed reaches the console before whatever the program shows next, as the
// console's own echo would, even when it was typed ahead.
void takeLine(WindowsInput& state, const std::string& line, bool cut) {
    state.wordBytes.append(line);
    state.lineCut = cut;
    putScreenOnConsole();
}

// One answer line from the console, edited and echoed here as the console's line input would:
// Backspace erases, Enter ends the line, Ctrl-D ends it as it stands, and so does Ctrl-Z then
// Enter; Ctrl-C ends the program, as a console break does. Keys that name no character are
// dropped. False when no line can come.
bool readConsoleLine(WindowsInput& state) {
    std::string line;
    bool ctrlZ = false;
    for (;;) {
        ConsoleKeyCodes key;
        if (!nextConsoleKey(state, key)) {
            state.ended = true;
            return false;
        }
        if (key.refused || actsAsKey(key.text, TypedInto::ANSWER)) {
            ringBell();
            continue;
        }
        if (!key.text.empty()) {
            if (!ctrlZ) {
                line.append(key.text);
                echoTypedBytes(key.text);
            }
            continue;
        }
        if (key.count != 1) {
            continue;
        }
        const int code = key.codes[0];
        if (code == KEY_ENTER || code == '\n') {
            echoTypedBytes("\n");
            takeLine(state, ctrlZ ? line : line + '\n', ctrlZ);
            return true;
        }
        if (code == KEY_CTRL_C) {
            noteEnding(ENDED_BY_INTERRUPT);
            state.ended = true;
            return false;
        }
        if (code == KEY_BACKSPACE) {
            if (ctrlZ) {
                ctrlZ = false;
                eraseTypedByte();
                eraseTypedByte();
            } else if (!line.empty()) {
                line.pop_back();
                eraseTypedByte();
            }
        } else if (ctrlZ) {
            continue;
        } else if (code == KEY_CTRL_D) {
            takeLine(state, line, true);
            return true;
        } else if (code == KEY_CTRL_Z) {
            ctrlZ = true;
            echoTypedBytes(CTRL_Z_SHOWN);
        } else {
            line.push_back(static_cast<char>(code));
            echoTypedBytes(line.substr(line.size() - 1));
        }
    }
}

bool wordFromConsole(WindowsInput& state, std::string& word) {
    for (;;) {
        if (takeWord(state.wordBytes, state.lineCut, word)) {
            state.lineCut = false;
            return true;
        }
        if (state.lineCut) {
            state.lineCut = false;
            return false;  // Ctrl-D or Ctrl-Z ended this answer with no word in it
        }
        if (!readConsoleLine(state)) {
            return false;
        }
    }
}

bool wordFromStandardInput(WindowsInput& state, std::string& word) {
    bool atEnd = false;
    for (;;) {
        if (takeWord(state.wordBytes, atEnd, word)) {
            return true;
        }
        if (atEnd) {
            state.ended = true;
            return false;
        }
        atEnd = !readStandardInput(state);
        if (atEnd && (endingCame() || screenFailed())) {
            state.ended = true;
            return false;
        }
    }
}

}  // namespace

void openWindowsInput(void* keyInput, bool wordsFromKeys) {
    WindowsInput& state = input();
    state = WindowsInput{};
    state.keyInput = static_cast<HANDLE>(keyInput);
    state.wordsFromKeys = keyInput != nullptr && wordsFromKeys;
}

void closeWindowsInput() {
    input() = WindowsInput{};
}

int readWindowsKey() {
    WindowsInput& state = input();
    if (windowsInputEnded()) {
        return INPUT_ENDED;
    }
    if (!state.queuedCodes.empty()) {
        return takeQueuedCode(state);
    }
    return state.keyInput == nullptr ? keyFromStandardInput(state) : keyFromConsole(state);
}

bool windowsKeyWaiting() {
    WindowsInput& state = input();
    if (!state.queuedCodes.empty()) {
        return true;
    }
    if (state.keyInput == nullptr || windowsInputEnded()) {
        return false;
    }
    // What the console holds is taken now, as the next readWindowsKey would take it.
    if (state.keys.empty() && !takeWaitingEvents(state)) {
        return false;
    }
    return !state.keys.empty() && givesKey(state.keys.front());
}

bool readWindowsWord(std::string& word) {
    WindowsInput& state = input();
    if (windowsInputEnded()) {
        return false;
    }
    showConsoleCursor(true);
    std::string taken;
    const bool found =
        state.wordsFromKeys ? wordFromConsole(state, taken) : wordFromStandardInput(state, taken);
    if (found) {
        word = std::move(taken);
    }
    state.afterWord = found && state.keyInput == nullptr;
    return found;
}

bool windowsInputEnded() {
    return input().ended || endingCame() || screenFailed();
}
