#include "console/terminal_output.h"

#include <iostream>
#include <streambuf>
#include <string>

#include "console/control_sequences.h"
#include "console/ending_signals.h"
#include "console/screen_writer.h"
#include "console/terminal_modes.h"
#include "console/write_all.h"

namespace {

// Held-back bytes past this are written to a file at once, or lose their oldest rows on a
// terminal, so that memory stays bounded however large a document is printed.
constexpr std::size_t MOST_HELD_BACK = 2 << 20;
constexpr std::size_t STREAM_BUFFER_SIZE = 1 << 16;
// What one hand-on can add past MOST_HELD_BACK before rows are dropped: a stream buffer's worth of
// bytes, each shown in up to three bytes, with a row end every 80 columns.
constexpr std::size_t HOLD_SLACK = 4 * STREAM_BUFFER_SIZE;

struct ScreenOutput {
    int fd = -1;
    bool terminal = false;
    // After a write failed for good (a hung-up terminal, a closed pipe) nothing more is written.
    bool broken = false;
    ScreenWriter writer;
    std::string held;
    // What the terminal was sent since the screen was last cleared, to draw it again after the
    // program was stopped and continued.
    std::string shown;
    bool cursorShown = true;
    bool cursorWanted = true;
    std::streambuf* savedCout = nullptr;
};

ScreenOutput& output() {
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

// Drops the oldest rows of `bytes` for a terminal, keeping a clear at the start. They would only
// scroll by: what is kept is still thousands of rows (a row takes at most 242 bytes), far more
// than a screen and its scrollback show.
void dropOldestRows(std::string& bytes) {
    const std::size_t kept = bytes.starts_with(CLEAR_SCREEN) ? CLEAR_SCREEN.size() : 0;
    const std::size_t rowEnd = bytes.find("\r\n", bytes.size() - MOST_HELD_BACK / 2);
    if (rowEnd != std::string::npos) {
        bytes.erase(kept, rowEnd + 2 - kept);
    }
}

void hold(ScreenOutput& screen, std::string_view bytes) {
    if (screen.terminal) {
        layOutBytes(screen.writer, bytes, screen.held);
    } else {
        screen.held.append(bytes);
    }
    if (screen.held.size() <= MOST_HELD_BACK) {
        return;
    }
    if (screen.terminal) {
        dropOldestRows(screen.held);
    } else {
        writeFully(screen, screen.held);  // a file gets every byte
        screen.held.clear();
    }
}

// Collects what the program writes in a buffer of its own and hands it on in large pieces, so
// that writing a document a byte at a time costs little.
class ScreenStream : public std::streambuf {
  public:
    ScreenStream() { setp(buffer, buffer + STREAM_BUFFER_SIZE); }

  protected:
    int_type overflow(int_type byte) override {
        handOn();
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(byte);
            pbump(1);
        }
        return traits_type::not_eof(byte);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        if (count > epptr() - pptr()) {
            handOn();
            hold(output(), std::string_view(bytes, static_cast<std::size_t>(count)));
            return count;
        }
        traits_type::copy(pptr(), bytes, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    int sync() override {
        handOn();
        return 0;
    }

  private:
    void handOn() {
        hold(output(), std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(buffer, buffer + STREAM_BUFFER_SIZE);
    }

    char buffer[STREAM_BUFFER_SIZE];
};

ScreenStream& stream() {
    static ScreenStream* screenStream = new ScreenStream;
    return *screenStream;
}

}  // namespace

void openScreenOutput(int fd, bool terminal) {
    ScreenOutput& screen = output();
    screen.fd = fd;
    screen.terminal = terminal;
    screen.broken = false;
    screen.writer = ScreenWriter{};
    screen.held.clear();
    screen.shown.clear();
    // Room for the most that is ever held, made once: a string that doubles its way up to a large
    // screen leaves every smaller block it outgrew behind in the heap, which glibc keeps. Pages
    // that are never written take no memory.
    screen.held.reserve(MOST_HELD_BACK + HOLD_SLACK);
    screen.shown.reserve(MOST_HELD_BACK + HOLD_SLACK);
    screen.cursorShown = true;
    screen.cursorWanted = true;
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
    std::cout.rdbuf(screen.savedCout);
    screen.savedCout = nullptr;
}

bool screenIsTerminal() {
    return output().terminal;
}

void clearHeldScreen() {
    ScreenOutput& screen = output();
    std::cout.flush();
    if (!screen.terminal) {
        hold(screen, "\f");
        return;
    }
    screen.held.assign(CLEAR_SCREEN);
    screen.shown.clear();
    screen.writer = ScreenWriter{};
}

void showTerminalCursor(bool shown) {
    output().cursorWanted = shown;
}

void putScreenOnTerminal() {
    ScreenOutput& screen = output();
    std::cout.flush();
    if (screen.terminal) {
        screen.shown.append(screen.held);
        if (screen.shown.size() > MOST_HELD_BACK) {
            dropOldestRows(screen.shown);
        }
    }
    if (screen.terminal && screen.cursorWanted != screen.cursorShown) {
        screen.held.append(screen.cursorWanted ? SHOW_CURSOR : HIDE_CURSOR);
        screen.cursorShown = screen.cursorWanted;
        noteCursorHidden(!screen.cursorShown);
    }
    writeFully(screen, screen.held);
    screen.held.clear();
}

void drawScreenAgain() {
    ScreenOutput& screen = output();
    if (!screen.terminal) {
        return;
    }
    const std::string again =
        std::string(CLEAR_SCREEN) +
        (screen.shown.starts_with(CLEAR_SCREEN) ? screen.shown.substr(CLEAR_SCREEN.size())
                                                : screen.shown) +
        std::string(screen.cursorShown ? SHOW_CURSOR : HIDE_CURSOR);
    writeFully(screen, again);
}

void echoTypedBytes(std::string_view bytes) {
    std::cout.flush();
    hold(output(), bytes);
}

void screenRowEnded() {
    output().writer.column = 0;
}
