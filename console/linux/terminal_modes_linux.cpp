#include "console/linux/terminal_modes_linux.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/write_all.h"
#include "console/control_sequences.h"

namespace {

// Read by the signal handlers, so plain data set up before any handler can look at it.
int terminalFd = -1;
int cursorOutputFd = -1;
termios foundModes{};
termios keyModes{};
volatile sig_atomic_t taken = 0;
volatile sig_atomic_t inKeyModes = 0;
volatile sig_atomic_t cursorHidden = 0;

void setModes(const termios& modes) {
    while (tcsetattr(terminalFd, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

termios keyModesFrom(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    // The screen writer ends every row with CR LF itself. With output processing on, the kernel
    // would handle each newline of a screen on its own (and add a second CR), which makes putting a
    // large document on the terminal take more than half as long again.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

bool takeTerminalModes(int fd, int cursorFd) {
    if (tcgetattr(fd, &foundModes) != 0) {
        return false;
    }
    terminalFd = fd;
    cursorOutputFd = cursorFd;
    keyModes = keyModesFrom(foundModes);
    inKeyModes = 0;
    cursorHidden = 0;
    taken = 1;
    return true;
}

void enterKeyMode() {
    if (taken == 0 || inKeyModes != 0) {
        return;
    }
    setModes(keyModes);
    inKeyModes = 1;
}

void giveTerminalModesBack() {
    if (taken == 0) {
        return;
    }
    setModes(foundModes);
    inKeyModes = 0;
    taken = 0;
}

void noteCursorHidden(bool hidden) {
    cursorHidden = hidden ? 1 : 0;
}

void restoreTerminalFromSignal() {
    const int savedErrno = errno;
    if (taken != 0) {
        tcsetattr(terminalFd, TCSANOW, &foundModes);
    }
    if (cursorHidden != 0 && cursorOutputFd >= 0) {
        writeAll(cursorOutputFd, SHOW_CURSOR.data(), SHOW_CURSOR.size());
    }
    errno = savedErrno;
}

void reenterTerminalFromSignal() {
    const int savedErrno = errno;
    if (taken != 0 && inKeyModes != 0) {
        tcsetattr(terminalFd, TCSANOW, &keyModes);
    }
    if (cursorHidden != 0 && cursorOutputFd >= 0) {
        writeAll(cursorOutputFd, HIDE_CURSOR.data(), HIDE_CURSOR.size());
    }
    errno = savedErrno;
}
