/*
 * Swaps the buffer under std::cout for the terminal screen or the file sink, and passes later
 * clears, puts and failure checks to the one chosen at opening.
 */
#include "console/linux/terminal_output_linux.h"

#include <iostream>

#include "console/linux/file_sink_linux.h"
#include "console/linux/terminal_screen_linux.h"
#include "console/linux/terminal_wait_linux.h"

namespace {

struct ScreenOutput {
    bool terminal = false;
    // The buffer from before the first opening; null when there is nothing to give back.
    std::streambuf* savedCout = nullptr;
};

ScreenOutput& output() {
    // Never deleted, so it still exists while other statics are destroyed.
    static ScreenOutput* screen = new ScreenOutput;
    return *screen;
}

}  // namespace

void openScreenOutput(int fd, bool terminal) {
    ScreenOutput& screen = output();
    screen.terminal = terminal;
    std::streambuf& stream = terminal ? openTerminalScreen(fd) : openFileSink(fd);
    std::streambuf* const previous = std::cout.rdbuf(&stream);
    // A second opening without a close must not save the console's own stream as the one to
    // restore.
    if (screen.savedCout == nullptr) {
        screen.savedCout = previous;
    }
}

void closeScreenOutput() {
    ScreenOutput& screen = output();
    if (screen.savedCout == nullptr) {
        return;
    }
    if (screen.terminal) {
        closeTerminalScreenWhenExact();
    } else {
        putFileSink();
    }
    std::cout.rdbuf(screen.savedCout);
    screen.savedCout = nullptr;
}

void clearHeldScreen() {
    if (output().terminal) {
        clearTerminalScreen();
    } else {
        clearFileSink();
    }
}

void putScreenOnTerminal() {
    if (output().terminal) {
        putTerminalScreen();
    } else {
        putFileSink();
    }
}

bool screenOutputFailed() {
    // The choice outlasts closing, so a failure can still be asked about afterwards.
    return output().terminal ? terminalScreenFailed() : fileSinkFailed();
}
