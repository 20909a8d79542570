#include "console/windows/windows_ending.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

namespace {

// Windows ends the process once the handler returns from a closed window, a log-off or a
// shutdown, and at the latest some 5 s after the event (less at a shutdown): the handler gives the
// main thread a little less than that to end it.
constexpr DWORD ENDING_WAIT_MS = 4500;

std::atomic<int> ending{0};
// Whether the main thread is in a read that only CancelSynchronousIo cuts short, or about to be.
std::atomic<bool> inRead{false};
// Held by the handler from its look at inRead to the end of its cancel, and by the main thread
// while it leaves the read: a cancel that comes after the read has ended would cut short the
// main thread's next synchronous call, a write of the recovery file among them.
SRWLOCK cancelLock = SRWLOCK_INIT;
HANDLE wake = nullptr;
HANDLE mainThread = nullptr;
bool installed = false;

int numberOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return ENDED_BY_INTERRUPT;
        case CTRL_BREAK_EVENT:
            return ENDED_BY_BREAK;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
            return ENDED_BY_HANGUP;
        case CTRL_SHUTDOWN_EVENT:
            return ENDED_BY_SHUTDOWN;
        default:
            return 0;
    }
}

// Runs on a thread of its own, which the console starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    const int number = numberOf(event);
    if (number == 0) {
        return FALSE;
    }
    noteEnding(number);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;  // the program goes on to its end by itself
    }
    // The main thread ends the program with exit, which ends this thread too; Windows would end
    // the program as soon as this returns.
    Sleep(ENDING_WAIT_MS);
    return TRUE;
}

}  // namespace

void installEndingHandler() {
    if (installed) {
        return;
    }
    if (wake == nullptr) {
        wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (mainThread == nullptr &&
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread,
                        0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        mainThread = nullptr;
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    installed = true;
}

// Once an ending has come, the handler stays: a second event must not end the program in the
// middle of keeping the text.
void removeEndingHandler() {
    if (installed && ending.load() == 0) {
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        installed = false;
    }
}

int endingNumber() {
    return ending.load();
}

void noteEnding(int number) {
    int none = 0;
    if (!ending.compare_exchange_strong(none, number)) {
        return;
    }
    if (wake != nullptr) {
        SetEvent(wake);
    }
    // A read of standard input from a pipe or a file waits in ReadFile, which no event wakes and
    // CancelSynchronousIo cuts short only once it waits: an ending that comes after the main
    // thread has looked for one but before its read has begun would cancel nothing. So the
    // cancel is repeated while the main thread is between that look and the read's end.
    if (mainThread != nullptr && GetCurrentThreadId() != GetThreadId(mainThread)) {
        const ULONGLONG until = GetTickCount64() + ENDING_WAIT_MS;
        while (GetTickCount64() < until) {
            AcquireSRWLockExclusive(&cancelLock);
            const bool reading = inRead.load();
            if (reading) {
                CancelSynchronousIo(mainThread);
            }
            ReleaseSRWLockExclusive(&cancelLock);
            if (!reading) {
                break;
            }
            Sleep(1);
        }
    }
}

bool enterCancellableRead() {
    inRead.store(true);
    if (ending.load() != 0) {
        leaveCancellableRead();
        return false;
    }
    return true;
}

void leaveCancellableRead() {
    AcquireSRWLockExclusive(&cancelLock);
    inRead.store(false);
    ReleaseSRWLockExclusive(&cancelLock);
}

void* endingEvent() {
    return wake;
}
