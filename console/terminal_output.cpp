#include "console/terminal_output.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "console/console_constants.h"
#include "console/control_sequences.h"
#include "console/ending_signals.h"
#include "console/screen_change.h"
#include "console/screen_record.h"
#include "console/screen_writer.h"
#include "console/terminal_modes.h"
#include "console/write_all.h"

namespace {

// Bytes for a file or pipe are written once this many are held, so that memory stays bounded
// however large a document is printed.
constexpr std::size_t MOST_HELD_BACK = 2 << 20;
constexpr std::size_t STREAM_BUFFER_SIZE = 1 << 16;
// The most that one screen sends: a whole screen's bytes, each shown in up to three bytes, with
// a row end every 80 columns.
constexpr std::size_t MOST_SENT = 4 * SCREEN_KEPT_LEAST;

struct ScreenOutput {
    int fd = -1;
    bool terminal = false;
    // After a write failed for good (a hung-up terminal, a closed pipe) nothing more is written.
    bool broken = false;
    // For a file or pipe: the bytes not yet written.
    std::string held;
    // For a terminal: the screen that it shows (and what was written after it without a clear),
    // and, once the program has cleared the screen, the new screen, which it is sent as a change.
    ScreenRecord shown;
    ScreenRecord next;
    bool drawingNext = false;
    // How much of `shown` the terminal has been sent, and where the screen writer stands after it.
    std::uint64_t sent = 0;
    ScreenWriter writer;
    // Whether the terminal shows `shown` exactly as its bytes say, so that a change can be sent.
    // Not before the first screen, after typed bytes were echoed, after a resize that the screen
    // was not yet drawn again for, or once bytes that were never sent were dropped.
    bool faithful = false;
    std::string sending;
    bool cursorShown = true;
    bool cursorWanted = true;
    bool bellWanted = false;
    std::streambuf* savedCout = nullptr;
};

ScreenOutput& output() {
    // Never deleted, so it can still be used while static objects are destroyed.
    static ScreenOutput* screen = new ScreenOutput;
    return *screen;
}

bool endingSignalCame() {
    return endingSignalNumber() != 0;
}

// Gives up for good when the descriptor fails, or a signal asks the program to end while the
// terminal takes nothing.
void writeFully(ScreenOutput& screen, std::string_view bytes) {
    if (!screen.broken) {
        screen.broken = !writeAll(screen.fd, bytes.data(), bytes.size(), endingSignalCame);
    }
}

ScreenRecord& recordWritten(ScreenOutput& screen) {
    return screen.drawingNext ? screen.next : screen.shown;
}

void hold(ScreenOutput& screen, std::string_view bytes) {
    if (screen.terminal) {
        recordScreenBytes(recordWritten(screen), bytes);
        return;
    }
    if (screen.held.size() + bytes.size() <= MOST_HELD_BACK) {
        screen.held.append(bytes);
        return;
    }
    // A file gets every byte.
    writeFully(screen, screen.held);
    screen.held.clear();
    writeFully(screen, bytes);
}

// Collects what the program writes and hands it on in large pieces, so that writing a document a
// line at a time costs little: on a terminal straight into the record of the screen, which a
// document of many MiB would otherwise be copied into once more on every key; else in a buffer
// of its own. A flush hands nothing on: the console itself does when it needs the bytes (before a
// wait, a clear or an echo).
class ScreenStream : public std::streambuf {
  public:
    // After this the next write finds its room anew, in whichever record is then written.
    void handOn() {
        ScreenOutput& screen = output();
        const auto written = static_cast<std::size_t>(pptr() - pbase());
        if (screen.terminal) {
            takeScreenBytes(recordWritten(screen), written);
        } else {
            hold(screen, std::string_view(pbase(), written));
        }
        setp(nullptr, nullptr);
    }

  protected:
    int_type overflow(int_type byte) override {
        makeRoom();
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(byte);
            pbump(1);
        }
        return traits_type::not_eof(byte);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        for (std::streamsize left = count; left > 0;) {
            if (pptr() == epptr()) {
                makeRoom();
            }
            const std::streamsize piece = std::min(left, epptr() - pptr());
            traits_type::copy(pptr(), bytes, static_cast<std::size_t>(piece));
            pbump(static_cast<int>(piece));
            bytes += piece;
            left -= piece;
        }
        return count;
    }

  private:
    void makeRoom() {
        handOn();
        ScreenOutput& screen = output();
        if (screen.terminal) {
            const ScreenRoom room = roomForScreenBytes(recordWritten(screen));
            setp(room.bytes, room.bytes + room.size);
        } else {
            setp(buffer, buffer + STREAM_BUFFER_SIZE);
        }
    }

    char buffer[STREAM_BUFFER_SIZE];
};

ScreenStream& stream() {
    static ScreenStream* screenStream = new ScreenStream;
    return *screenStream;
}

// Everything written to std::cout so far, into the screen.
void takeWritten() {
    if (output().savedCout != nullptr) {
        stream().handOn();
    }
}

TerminalWindow windowOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return TerminalWindow{};
    }
    return TerminalWindow{size.ws_row, size.ws_col};
}

// Appends what the terminal needs to show the new screen, which then is the shown one.
void sendNextScreen(ScreenOutput& screen) {
    if (takeResized()) {
        screen.faithful = false;
    }
    if (!screen.faithful || !appendScreenChange(screen.shown, screen.next, windowOf(screen.fd),
                                                screen.writer, screen.sending)) {
        appendWholeScreen(screen.next, screen.writer, screen.sending);
    }
    std::swap(screen.shown, screen.next);
    screen.drawingNext = false;
    screen.faithful = true;
}

void sendCursor(ScreenOutput& screen) {
    if (screen.cursorWanted != screen.cursorShown) {
        screen.sending.append(screen.cursorWanted ? SHOW_CURSOR : HIDE_CURSOR);
        screen.cursorShown = screen.cursorWanted;
        noteCursorHidden(!screen.cursorShown);
    }
}

void sendBell(ScreenOutput& screen) {
    if (screen.bellWanted) {
        screen.sending.append(BELL);
        screen.bellWanted = false;
    }
}

void send(ScreenOutput& screen) {
    writeFully(screen, screen.sending);
    screen.sending.clear();
}

}  // namespace

void openScreenOutput(int fd, bool terminal) {
    ScreenOutput& screen = output();
    screen.fd = fd;
    screen.terminal = terminal;
    screen.broken = false;
    screen.held.clear();
    startScreenRecord(screen.shown, false);
    startScreenRecord(screen.next, true);
    screen.drawingNext = false;
    screen.sent = 0;
    screen.writer = ScreenWriter{};
    screen.faithful = false;
    screen.sending.clear();
    if (terminal) {
        screen.sending.reserve(MOST_SENT);
    }
    screen.cursorShown = true;
    screen.cursorWanted = true;
    screen.bellWanted = false;
    if (screen.savedCout == nullptr) {
        screen.savedCout = std::cout.rdbuf(&stream());
    }
}

void closeScreenOutput() {
    ScreenOutput& screen = output();
    if (screen.savedCout == nullptr) {
        return;
    }
    showTerminalCursor(true);
    putScreenOnTerminal();
    // Whatever the terminal shows next (the shell's prompt, a word on where the text went) starts
    // on a row of its own, not after the last text on the screen.
    if (screen.terminal && screen.writer.column != 0) {
        screen.sending.append(NEW_ROW);
        screen.writer.column = 0;
        send(screen);
    }
    std::cout.rdbuf(screen.savedCout);
    screen.savedCout = nullptr;
}

bool screenIsTerminal() {
    return output().terminal;
}

void clearHeldScreen() {
    ScreenOutput& screen = output();
    takeWritten();
    if (!screen.terminal) {
        hold(screen, "\f");
        return;
    }
    if (!screen.drawingNext && screen.sent != screen.shown.size) {
        screen.faithful = false;  // what was written after the shown screen never reached it
    }
    // A new screen that never reached the terminal is dropped: the terminal still shows the old.
    startScreenRecord(screen.next, true);
    screen.drawingNext = true;
}

void showTerminalCursor(bool shown) {
    output().cursorWanted = shown;
}

void putScreenOnTerminal() {
    ScreenOutput& screen = output();
    takeWritten();
    if (!screen.terminal) {
        writeFully(screen, screen.held);
        screen.held.clear();
        return;
    }
    if (screen.drawingNext) {
        sendNextScreen(screen);
    } else if (!appendScreenBytes(screen.shown, screen.sent, screen.writer, screen.sending)) {
        screen.faithful = false;
    }
    screen.sent = screen.shown.size;
    sendCursor(screen);
    sendBell(screen);
    send(screen);
}

void drawScreenAgain() {
    ScreenOutput& screen = output();
    if (!screen.terminal) {
        return;
    }
    appendWholeScreen(screen.shown, screen.writer, screen.sending);
    screen.sending.append(screen.cursorShown ? SHOW_CURSOR : HIDE_CURSOR);
    screen.shown.cleared = true;
    screen.sent = screen.shown.size;
    screen.faithful = true;
    send(screen);
}

void echoTypedBytes(std::string_view bytes) {
    takeWritten();
    hold(output(), bytes);
    output().faithful = false;
}

void eraseTypedByte() {
    ScreenOutput& screen = output();
    takeWritten();
    if (!screen.terminal) {
        return;
    }
    ScreenRecord& record = recordWritten(screen);
    const bool sent = !screen.drawingNext && screen.sent == record.size;
    if (!dropLastScreenByte(record) || !sent) {
        return;  // a byte never sent goes with the record
    }
    screen.sent = record.size;
    // The byte before a row's first column is the last of the row above, which was full.
    if (screen.writer.column == 0) {
        screen.sending.append(CURSOR_UP);
        screen.writer.column = SCREEN_WIDTH;
    }
    --screen.writer.column;
    appendColumnMove(screen.writer.column, screen.sending);
    screen.sending.append(ERASE_CHARACTER);
}

void ringBell() {
    ScreenOutput& screen = output();
    screen.bellWanted = screen.terminal;
}

bool screenOutputFailed() {
    return output().broken;
}
