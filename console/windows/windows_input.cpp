#include "console/windows/windows_input.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "console/console_constants.h"
#include "console/pending_input.h"
#include "console/typed_keys.h"
#include "console/windows/windows_ending.h"
#include "console/windows/windows_keys.h"
#include "console/windows/windows_screen.h"

namespace {

constexpr DWORD READ_SIZE = 4096;
constexpr DWORD RECORDS_AT_ONCE = 64;

struct WindowsInput {
    HANDLE keyInput = nullptr;
    bool wordsFromKeys = false;
    // Keys that the console gave and no read has taken yet, typed ahead.
    std::deque<ConsoleKeyCodes> keys;
    // Codes, answer lines and what standard input gave, not yet taken.
    PendingInput pending;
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

// Standard input as the script reads it: the screen goes to the console before every read.
InputRead readStandardInput(std::string& into) {
    putScreenOnConsole();
    if (screenFailed() || endingCame()) {
        return InputRead::ENDING;
    }
    char bytes[READ_SIZE];
    DWORD read = 0;
    if (!enterCancellableRead()) {
        return InputRead::ENDING;
    }
    const BOOL done = ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, READ_SIZE, &read, nullptr);
    leaveCancellableRead();
    if (done == 0 || read == 0 || endingCame()) {
        return endingCame() || screenFailed() ? InputRead::ENDING : InputRead::AT_END;
    }
    into.append(bytes, read);
    return InputRead::MORE;
}

bool nextKey(ConsoleKeyCodes& key) {
    return nextConsoleKey(input(), key);
}

// Ctrl-C ends the program, as a console break does; Ctrl-Z ends an answer as Windows' own line
// input does: what follows it up to Enter is no part of the answer. Ctrl-\ is a byte like any.
AnswerControl controlInAnswer(int code) {
    if (code == KEY_CTRL_C) {
        noteEnding(ENDED_BY_INTERRUPT);
        return AnswerControl::ENDS_INPUT;
    }
    return code == KEY_CTRL_Z ? AnswerControl::CUTS_AT_ENTER : AnswerControl::TYPED;
}

const TypedKeys CONSOLE_KEYS = {
    .nextKey = nextKey,
    .ringBell = ringBell,
    .showCursor = showConsoleCursor,
    .echo = echoTypedBytes,
    .eraseEchoed = eraseTypedByte,
    .putScreen = putScreenOnConsole,
    .controlInAnswer = controlInAnswer,
    .cutShown = "^Z",
};

bool readAnswerLine() {
    return answerLineFromKeyboard(input().pending, CONSOLE_KEYS);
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
    return readConsoleKey(state.pending, windowsInputEnded(), CONSOLE_KEYS,
                          state.keyInput != nullptr, readStandardInput);
}

bool windowsKeyWaiting() {
    WindowsInput& state = input();
    if (!state.pending.queuedCodes.empty()) {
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
    return readConsoleWord(state.pending, windowsInputEnded(), CONSOLE_KEYS,
                           state.keyInput != nullptr,
                           state.wordsFromKeys ? readAnswerLine : nullptr, readStandardInput, word);
}

bool windowsInputEnded() {
    return input().pending.ended || endingCame() || screenFailed();
}
