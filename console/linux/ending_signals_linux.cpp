#include "console/linux/ending_signals_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/linux/terminal_modes_linux.h"

namespace {

// Every signal whose default action ends the program, but the crashes; the real-time signals too.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTRAP, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SIGNAL_COUNT = NSIG;

volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};
struct sigaction savedActions[SIGNAL_COUNT];
bool saved[SIGNAL_COUNT] = {};
bool ending[SIGNAL_COUNT] = {};
bool installed = false;

void wakeTheWait() {
    const int savedErrno = errno;
    const char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // The pipe is full: the wait is woken already.
    }
    errno = savedErrno;
}

// Lets `signal` do what it would have done without us, the terminal given back first: end the
// program, or stop it until it is continued.
void actAsTheSignalWould(int signal) {
    restoreTerminalFromSignal();
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

// Only the first ending signal counts: a closed terminal under an interactive shell brings two
// hangups, and a mix of signals may come together, while the program keeps the text.
void onEndingSignal(int signal) {
    if (endingSignal != 0) {
        return;
    }
    endingSignal = signal;
    wakeTheWait();
}

void onCrash(int signal) {
    actAsTheSignalWould(signal);
}

void onStop(int signal);

void handle(int signal, void (*handler)(int), int flags, bool blockingAll = false) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    if (blockingAll) {
        sigfillset(&action.sa_mask);
    } else {
        sigemptyset(&action.sa_mask);
    }
    struct sigaction previous {};
    sigaction(signal, &action, &previous);
    if (!saved[signal]) {
        savedActions[signal] = previous;
        saved[signal] = true;
    }
}

void onStop(int signal) {
    const int savedErrno = errno;
    actAsTheSignalWould(signal);
    // Continued.
    handle(signal, onStop, SA_RESTART);
    reenterTerminalFromSignal();
    errno = savedErrno;
}

void onContinue(int) {
    reenterTerminalFromSignal();
    continued = 1;
    wakeTheWait();
}

void onResize(int) {
    resized = 1;
    wakeTheWait();
}

// Empties signalWakeFd, unless an ending signal's wake is to stay in it.
void drainTheWake() {
    char bytes[64];
    while (endingSignal == 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Whether a handler noted its signal since the last call. The flag is cleared before the wake is
// drained: a signal that comes in between sets it again, and what the caller does now (draw the
// screen again) already comes after that signal.
bool takeNoted(volatile sig_atomic_t& flag) {
    if (flag == 0) {
        return false;
    }
    flag = 0;
    drainTheWake();
    return true;
}

bool ignored(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void handleEnding(int signal) {
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (!ignored(signal)) {
        // Others held back meanwhile: a signal that comes during the handler would otherwise be
        // handled first, and decide instead of this one.
        handle(signal, onEndingSignal, 0, true);
        ending[signal] = true;
    }
}

}  // namespace

void installSignalHandlers() {
    if (installed) {
        return;
    }
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    for (const int signal : ENDING_SIGNALS) {
        handleEnding(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        handleEnding(signal);
    }
    for (const int signal : CRASH_SIGNALS) {
        handle(signal, onCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
    }
    if (!ignored(SIGTSTP)) {
        handle(SIGTSTP, onStop, SA_RESTART);
    }
    handle(SIGCONT, onContinue, SA_RESTART);
    handle(SIGWINCH, onResize, SA_RESTART);
    // A closed pipe or a hung-up terminal is a failed write, not the end of the program.
    handle(SIGPIPE, SIG_IGN, 0);
    installed = true;
}

void removeSignalHandlers() {
    if (!installed) {
        return;
    }
    for (int signal = 0; signal < SIGNAL_COUNT; ++signal) {
        // A late duplicate must not end the program with the signal's own action on its way out.
        if (saved[signal] && !(ending[signal] && endingSignal != 0)) {
            sigaction(signal, &savedActions[signal], nullptr);
            saved[signal] = false;
            ending[signal] = false;
        }
    }
    installed = false;
}

int endingSignalNumber() {
    return endingSignal;
}

bool actOnSignalKey(int signal) {
    if (!saved[signal]) {
        return false;
    }
    raise(signal);
    return endingSignal != 0;
}

int signalWakeFd() {
    return wakePipe[0];
}

bool takeContinued() {
    return takeNoted(continued);
}

bool takeResized() {
    return takeNoted(resized);
}
