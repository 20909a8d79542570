// The console on Linux: the real terminal, or standard input and output when there is none.
//
// Control sequences go to the terminal only when standard output is one; every one of them is in
// control_sequences.h. Every byte the program writes goes out as a one-column glyph
// (screen_writer.h).
//
// Sequences understood from the terminal (key_decoder_linux.h), each as KEY_EXTENDED and a code:
//   ESC [ A, B, C, D and ESC O A, B, C, D     Up 72, Down 80, Right 77, Left 75
//   ESC [ H, ESC [ F, ESC O H, ESC O F         Home 71, End 79
//   ESC [ 1 ~, 7 ~ (Home 71); 4 ~, 8 ~ (End 79); 2 ~ Insert 82; 3 ~ Delete 83; 5 ~ Page Up 73;
//   6 ~ Page Down 81; 11 ~ to 15 ~, 17 ~ to 21 ~, 23 ~, 24 ~ (F1 to F12: 59 to 68, 133, 134);
//   ESC O P, Q, R, S (F1 to F4); ESC [ Z (Shift-Tab, 15)
//   Each with or without modifier parameters (ESC [ 1 ; 5 D is Left), and rxvt's modified forms:
//   ESC [ a to d and ESC O a to d (arrows), ESC [ n $ and ESC [ n ^ (as ESC [ n ~).
//   Any other CSI (ESC [ ... final byte 0x40 to 0x7E), SS3 (ESC O x) or Linux console function
//   key (ESC [ [ x) is read to its end and gives KEY_EXTENDED and KEY_OTHER (0).
// The terminal's answer to the screen's question of synchronized output, ESC [ ? 2026 ; n $ y, is
// taken whole and gives no key.
// A lone ESC is Escape once 50 ms pass with nothing after it; ESC and any other byte is Escape,
// and the byte stays for the next read.
#include "console/console.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "console/code_page.h"
#include "console/linux/ending_signals_linux.h"
#include "console/linux/terminal_input_linux.h"
#include "console/linux/terminal_modes_linux.h"
#include "console/linux/terminal_output_linux.h"
#include "console/linux/terminal_screen_linux.h"

namespace {

constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

struct RealConsole {
    bool open = false;
    int terminalFd = -1;
};

RealConsole& real() {
    static RealConsole* console = new RealConsole;
    return *console;
}

// Gives the terminal back when the program ends through exit without closing the console.
struct ConsoleGuard {
    ~ConsoleGuard() { closeConsole(); }
};
ConsoleGuard guard;

// A closed standard descriptor would be taken by the next file the program opens (its own wake-up
// pipe, a document), which would then be read as the keyboard or written as the screen.
void openClosedStandardDescriptors() {
    for (int fd = STANDARD_INPUT; fd <= STANDARD_ERROR; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", fd == STANDARD_INPUT ? O_RDONLY : O_WRONLY) < 0) {
            return;
        }
    }
}

// The terminal that keys come from: the controlling terminal, else standard input where that is
// a terminal, as under `su -c` and `setsid`, which start a command in a new session without one.
int openKeyTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || isatty(STANDARD_INPUT) == 0) {
        return fd;
    }
    return fcntl(STANDARD_INPUT, F_DUPFD_CLOEXEC, STANDARD_ERROR + 1);
}

}  // namespace

void openConsole() {
    RealConsole& console = real();
    if (console.open) {
        return;
    }
    openClosedStandardDescriptors();
    std::ios::sync_with_stdio(false);
    useTerminalCharacterSet(localeCharacterSet());  // UTF-8 stays where iconv lacks the set
    console.terminalFd = openKeyTerminal();
    const bool outputIsTerminal = isatty(STANDARD_OUTPUT) != 0;
    if (console.terminalFd >= 0 &&
        !takeTerminalModes(console.terminalFd, outputIsTerminal ? STANDARD_OUTPUT : -1)) {
        close(console.terminalFd);
        console.terminalFd = -1;
    }
    installSignalHandlers();
    // From the start: the terminal changes what is typed when it arrives, so keys typed while a
    // document loads would be changed already when the program comes to read them.
    enterKeyMode();
    openScreenOutput(STANDARD_OUTPUT, outputIsTerminal);
    openTerminalInput(console.terminalFd);
    console.open = true;
}

void closeConsole() {
    RealConsole& console = real();
    if (!console.open) {
        return;
    }
    closeScreenOutput();
    giveTerminalModesBack();
    closeTerminalInput();
    removeSignalHandlers();
    if (console.terminalFd >= 0) {
        close(console.terminalFd);
        console.terminalFd = -1;
    }
    console.open = false;
}

void writeNotice(std::string_view text) {
    std::string notice = isatty(STANDARD_ERROR) != 0 ? takeClosingUntaken() : std::string();
    notice.append(text);
    std::cerr << notice << std::flush;
}

int readKey() {
    return readTerminalKey();
}

bool keyWaiting() {
    return real().open && terminalKeyWaiting();
}

bool readWord(std::string& word) {
    return readTerminalWord(word);
}

bool inputEnded() {
    return terminalInputEnded();
}

int endingSignal() {
    return endingSignalNumber();
}

void clearScreen() {
    if (!real().open) {
        std::cout << '\f';
        return;
    }
    clearHeldScreen();
}

std::uint64_t keepFromLastScreen(std::uint64_t count) {
    return keepFromLastTerminalScreen(count);
}

bool keepEditedScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count) {
    return keepEditedTerminalScreen(drawnCells, edits, count);
}

bool screenTextIs(std::string_view text) {
    return terminalScreenTextIs(text);
}

// A thread starts with its creator's mask: every signal is blocked there for the moment of its
// start, so that not one can come to it before it runs.
bool startQuietThread(std::thread& thread, std::function<void()> work) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = true;
    try {
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}
