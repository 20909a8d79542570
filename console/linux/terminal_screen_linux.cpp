#include "console/linux/terminal_screen_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "console/console_constants.h"
#include "console/control_sequences.h"
#include "console/linux/ending_signals_linux.h"
#include "console/linux/terminal_modes_linux.h"
#include "console/screen_change.h"
#include "console/screen_record.h"
#include "console/screen_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long no new screen must come before the scrollback is brought up to date. Longer than the
// pauses inside a run of typing (a fast typist's keys come 100 to 200 ms apart, and few pauses
// between words last over 300 ms), so that a resync seldom begins only to give way to the next
// key; short enough that the scrollback is exact long before anyone turns to read it.
constexpr auto QUIET_TIME = std::chrono::milliseconds(500);
// A resync goes out in pieces of this many of the screen's bytes (up to three times as many for
// the terminal), each once the terminal has taken the one before: a key that comes meanwhile waits
// for one piece at most, some 12 ms over a link of 1 MB/s.
constexpr std::uint64_t RESYNC_PIECE = 4096;

// What the terminal holds once it has taken every byte it was sent.
enum class TerminalHolds {
    // Nothing known: the next screen begins with its own clear. The bytes of `shown` from `sent`
    // on go out wherever the terminal's cursor stands, as the program wrote them.
    UNKNOWN,
    // A resync under way: a clear and the bytes of `shown` from its whole start up to `sent`,
    // window and scrollback alike.
    CLEARED,
    // The window as the whole of `shown` up to `sent` would leave it, its cursor too; the
    // scrollback behind.
    WINDOW,
    // The window and the scrollback as a clear and the whole of `shown` up to `sent` would leave
    // them.
    EXACT,
};

struct TerminalScreen {
    bool open = false;
    int fd = -1;
    // The descriptor's status flags as found, when the screen had to make the shared description
    // non-blocking itself; -1 when it writes through one of its own.
    int foundFlags = -1;
    // A write failed for good, or an ending signal cut one short: nothing more goes out.
    bool broken = false;
    TerminalHolds holds = TerminalHolds::UNKNOWN;
    // The screen that the terminal is sent, how much of it, and where the screen writer stands
    // after that.
    ScreenRecord shown;
    std::uint64_t sent = 0;
    ScreenWriter writer;
    // The screen that a clear began and that is not sent yet: the program writes into it.
    ScreenRecord next;
    bool drawingNext = false;
    // The screen drawn before the one being drawn, when it never reached the terminal: a screen
    // can take its first bytes from the last one drawn, sent or not.
    ScreenRecord unsent;
    const ScreenRecord* lastDrawn = nullptr;
    // Where the bytes that the screen being drawn took from the last one begin.
    std::uint64_t keptFrom = 0;
    // An answer was typed on the shown screen: the next one is another screen, which begins with
    // its own clear.
    bool answered = false;
    // The terminal's bytes that it has not taken yet, from `taken` on.
    std::string pending;
    std::size_t taken = 0;
    Clock::time_point lastScreen;
    bool cursorShown = true;
    bool cursorWanted = true;
    bool bellWanted = false;
};

TerminalScreen& screen() {
    static TerminalScreen* terminal = new TerminalScreen;
    return *terminal;
}

ScreenRecord& recordWritten(TerminalScreen& terminal) {
    return terminal.drawingNext ? terminal.next : terminal.shown;
}

// Collects what the program writes straight into the record of the screen, which a document of
// many MiB would otherwise be copied into once more on every key. A flush hands nothing on: the
// console itself does when it needs the bytes (before a wait, a clear or an echo).
class ScreenStream : public std::streambuf {
  public:
    // After this the next write finds its room anew, in whichever record is then written.
    void handOn() {
        if (pbase() != nullptr) {
            takeScreenBytes(recordWritten(screen()), static_cast<std::size_t>(pptr() - pbase()));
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
        const ScreenRoom room = roomForScreenBytes(recordWritten(screen()));
        setp(room.bytes, room.bytes + room.size);
    }
};

ScreenStream& stream() {
    static ScreenStream* screenStream = new ScreenStream;
    return *screenStream;
}

void takeWritten() {
    stream().handOn();
}

TerminalWindow windowOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return TerminalWindow{};
    }
    return TerminalWindow{size.ws_row, size.ws_col};
}

// A description of the terminal `fd` of the screen's own, non-blocking: /dev/tty when that is the
// same terminal, else the terminal opened again by its descriptor; -1 when neither can be had.
int ownDescription(int fd) {
    struct stat wanted {};
    if (fstat(fd, &wanted) != 0) {
        return -1;
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    for (const char* path : {"/dev/tty", byDescriptor.c_str()}) {
        const int own = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (own < 0) {
            continue;
        }
        struct stat found {};
        if (fstat(own, &found) == 0 && found.st_rdev == wanted.st_rdev) {
            return own;
        }
        close(own);
    }
    return -1;
}

// Writes what the terminal takes now, without waiting. True once it has taken everything.
bool writePending(TerminalScreen& terminal) {
    while (terminal.taken < terminal.pending.size()) {
        const ssize_t written = write(terminal.fd, terminal.pending.data() + terminal.taken,
                                      terminal.pending.size() - terminal.taken);
        if (written > 0) {
            terminal.taken += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            return false;
        } else if (written == 0 || errno != EINTR) {
            terminal.broken = true;
            return false;
        }
    }
    terminal.pending.clear();
    terminal.taken = 0;
    return true;
}

// Waits until the terminal can take more, a signal wakes the program or the terminal is resized.
void waitForRoom(TerminalScreen& terminal) {
    pollfd fds[2] = {{terminal.fd, POLLOUT, 0}, {signalWakeFd(), POLLIN, 0}};
    if (poll(fds, signalWakeFd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
        terminal.broken = true;
        return;
    }
    if (endingSignalNumber() != 0) {
        return;
    }
    // Both are taken: each empties the wake.
    const bool continued = takeContinued();
    if (takeResized() || continued) {
        drawTerminalScreenAgain();
    }
}

void beginResync(TerminalScreen& terminal);

void sendResyncPiece(TerminalScreen& terminal) {
    ScreenRecord& shown = terminal.shown;
    if (terminal.sent < wholeScreenStart(shown)) {
        beginResync(terminal);  // the screen grew by more than it shows whole meanwhile
    }
    // A window that does not take rows cannot be made right on its own when a key cuts the
    // resync short: there the whole screen goes out at once.
    const std::uint64_t piece =
        windowTakesRows(windowOf(terminal.fd)) ? RESYNC_PIECE : shown.size - terminal.sent;
    const std::uint64_t end = std::min(shown.size, terminal.sent + piece);
    layOutBytes(terminal.writer, keptBytesFrom(shown, terminal.sent).substr(0, end - terminal.sent),
                terminal.pending);
    terminal.sent = end;
    if (end == shown.size) {
        terminal.holds = TerminalHolds::EXACT;
    }
}

// The clear goes out with the first piece, so that the terminal never shows the empty screen
// between them.
void beginResync(TerminalScreen& terminal) {
    terminal.pending.append(CLEAR_SCREEN);
    terminal.writer = ScreenWriter{};
    terminal.sent = wholeScreenStart(terminal.shown);
    terminal.holds = TerminalHolds::CLEARED;
    sendResyncPiece(terminal);
}

bool fitsWindow(const ScreenRecord& record, TerminalWindow window) {
    return record.lastRow < static_cast<std::uint64_t>(window.rows);
}

// The new screen, sent as what the terminal holds allows; it is the shown one after this.
void sendNextScreen(TerminalScreen& terminal) {
    if (takeResized() || terminal.answered) {
        terminal.holds = TerminalHolds::UNKNOWN;
    }
    terminal.answered = false;
    const TerminalWindow window = windowOf(terminal.fd);
    const ScreenRecord& next = terminal.next;
    bool resync = false;
    switch (terminal.holds) {
        case TerminalHolds::UNKNOWN:
            resync = true;
            break;
        case TerminalHolds::CLEARED:
            // A resync cut short by this screen: the window is drawn anew.
            resync = !windowTakesRows(window);
            if (!resync) {
                appendWindow(next, window, terminal.writer, terminal.pending);
                terminal.holds = TerminalHolds::WINDOW;
            }
            break;
        case TerminalHolds::WINDOW:
        case TerminalHolds::EXACT:
            if (terminal.sent == terminal.shown.size &&
                appendScreenChange(terminal.shown, next, window, terminal.writer,
                                   terminal.pending)) {
                break;
            }
            // A screen that fits the window costs no more whole than the window does.
            resync = !windowTakesRows(window) || fitsWindow(next, window);
            if (!resync) {
                if (terminal.sent == terminal.shown.size) {
                    appendWindowChange(terminal.shown, next, window, terminal.writer,
                                       terminal.pending);
                } else {
                    appendWindow(next, window, terminal.writer, terminal.pending);
                }
                terminal.holds = TerminalHolds::WINDOW;
            }
            break;
    }
    std::swap(terminal.shown, terminal.next);
    terminal.drawingNext = false;
    terminal.sent = terminal.shown.size;
    if (resync) {
        beginResync(terminal);
    }
}

// What the program wrote on the shown screen since it was sent.
void sendWrittenBytes(TerminalScreen& terminal) {
    if (terminal.sent == terminal.shown.size || terminal.holds == TerminalHolds::CLEARED) {
        return;  // a resync's pieces take them
    }
    if (!appendScreenBytes(terminal.shown, terminal.sent, terminal.writer, terminal.pending) &&
        terminal.holds == TerminalHolds::EXACT) {
        terminal.holds = TerminalHolds::WINDOW;
    }
    terminal.sent = terminal.shown.size;
}

void sendCursor(TerminalScreen& terminal) {
    if (terminal.cursorWanted != terminal.cursorShown) {
        terminal.pending.append(terminal.cursorWanted ? SHOW_CURSOR : HIDE_CURSOR);
        terminal.cursorShown = terminal.cursorWanted;
        noteCursorHidden(!terminal.cursorShown);
    }
}

void sendBell(TerminalScreen& terminal) {
    if (terminal.bellWanted) {
        terminal.pending.append(BELL);
        terminal.bellWanted = false;
    }
}

// Everything but the pieces of a resync, once the terminal has taken what it was sent.
void sendNewest(TerminalScreen& terminal) {
    if (!writePending(terminal)) {
        return;
    }
    if (terminal.drawingNext) {
        sendNextScreen(terminal);
    }
    sendWrittenBytes(terminal);
    sendCursor(terminal);
    sendBell(terminal);
    writePending(terminal);
}

bool newestSent(const TerminalScreen& terminal) {
    return !terminal.drawingNext && terminal.cursorWanted == terminal.cursorShown &&
           !terminal.bellWanted &&
           (terminal.sent == terminal.shown.size || terminal.holds == TerminalHolds::CLEARED);
}

bool quietSince(const TerminalScreen& terminal) {
    return Clock::now() - terminal.lastScreen >= QUIET_TIME;
}

// One step of what is due once the newest screen is sent: a piece of the resync under way, or a
// new one after the quiet time. False when nothing is due.
bool sendDueWork(TerminalScreen& terminal, bool evenBeforeQuiet) {
    if (terminal.holds == TerminalHolds::WINDOW && (evenBeforeQuiet || quietSince(terminal))) {
        beginResync(terminal);
    } else if (terminal.holds == TerminalHolds::CLEARED) {
        sendResyncPiece(terminal);
    } else {
        return false;
    }
    sendCursor(terminal);
    writePending(terminal);
    return true;
}

// Every byte the terminal is sent goes out, however long it takes the terminal to take it, unless
// an ending signal has come: then the write gives way at once, as soon as the terminal takes no
// more.
void sendEverything(TerminalScreen& terminal) {
    while (!terminal.broken) {
        if (!writePending(terminal)) {
            if (endingSignalNumber() != 0) {
                terminal.broken = true;
            } else if (!terminal.broken) {
                waitForRoom(terminal);
            }
            continue;
        }
        if (!newestSent(terminal)) {
            sendNewest(terminal);
        } else if (!sendDueWork(terminal, true)) {
            return;
        }
    }
}

// The last bytes, once what was sent is out or cut off. An ending signal leaves them one try.
void sendClosing(int fd, std::string closing) {
    while (!closing.empty()) {
        const ssize_t written = write(fd, closing.data(), closing.size());
        if (written > 0) {
            closing.erase(0, static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR) &&
                   endingSignalNumber() == 0) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {signalWakeFd(), POLLIN, 0}};
            poll(fds, signalWakeFd() >= 0 ? 2 : 1, -1);
        } else {
            return;
        }
    }
}

}  // namespace

std::streambuf& openTerminalScreen(int fd) {
    TerminalScreen& terminal = screen();
    terminal.fd = ownDescription(fd);
    terminal.foundFlags = -1;
    if (terminal.fd < 0) {
        terminal.fd = fd;
        terminal.foundFlags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, terminal.foundFlags | O_NONBLOCK);
    }
    terminal.open = true;
    terminal.broken = false;
    terminal.holds = TerminalHolds::UNKNOWN;
    startScreenRecord(terminal.shown);
    startScreenRecord(terminal.next);
    startScreenRecord(terminal.unsent);
    terminal.lastDrawn = nullptr;
    terminal.sent = 0;
    terminal.writer = ScreenWriter{};
    terminal.drawingNext = false;
    terminal.answered = false;
    terminal.pending.clear();
    terminal.taken = 0;
    terminal.lastScreen = Clock::now();
    terminal.cursorShown = true;
    terminal.cursorWanted = true;
    terminal.bellWanted = false;
    return stream();
}

void closeTerminalScreen() {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    takeWritten();
    terminal.cursorWanted = true;
    sendEverything(terminal);
    const bool cut = terminal.broken;
    std::string closing;
    if (cut) {
        // What the terminal has not taken is of a screen that nobody will see finished: it is
        // dropped, so that what comes after (the word on where the text went) has room, and the
        // sequence that the terminal may be in the middle of is cancelled.
        tcflush(terminal.fd, TCOFLUSH);
        closing.append(CANCEL_SEQUENCE);
    }
    if (!terminal.cursorShown || cut) {
        closing.append(SHOW_CURSOR);
        noteCursorHidden(false);
    }
    // Whatever the terminal shows next (the shell's prompt, a word on where the text went) starts
    // on a row of its own, not after the last text on the screen.
    if (cut || terminal.writer.column != 0) {
        closing.append(NEW_ROW);
    }
    sendClosing(terminal.fd, closing);
    if (terminal.foundFlags >= 0) {
        fcntl(terminal.fd, F_SETFL, terminal.foundFlags);
    } else {
        close(terminal.fd);
    }
    terminal.fd = -1;
    terminal.open = false;
}

bool terminalScreenOpen() {
    return screen().open;
}

void clearTerminalScreen() {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    takeWritten();
    if (!terminal.drawingNext && terminal.sent != terminal.shown.size &&
        terminal.holds != TerminalHolds::CLEARED) {
        terminal.holds = TerminalHolds::UNKNOWN;  // what was written after it never reached it
    }
    // A new screen that never reached the terminal is dropped: the terminal still shows the old.
    // It is the last one drawn all the same.
    if (terminal.drawingNext) {
        std::swap(terminal.next, terminal.unsent);
        terminal.lastDrawn = &terminal.unsent;
    } else {
        terminal.lastDrawn = &terminal.shown;
    }
    startScreenRecord(terminal.next);
    terminal.drawingNext = true;
}

std::uint64_t keepFromLastTerminalScreen(std::uint64_t count) {
    TerminalScreen& terminal = screen();
    if (!terminal.open || !terminal.drawingNext || terminal.lastDrawn == nullptr) {
        return 0;
    }
    takeWritten();
    terminal.keptFrom = terminal.next.size;
    return takeFromScreenRecord(terminal.next, *terminal.lastDrawn, terminal.next.size + count);
}

bool keepEditedTerminalScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count) {
    TerminalScreen& terminal = screen();
    if (!terminal.open || !terminal.drawingNext || terminal.lastDrawn == nullptr) {
        return false;
    }
    takeWritten();
    ScreenRecord& next = terminal.next;
    const std::uint64_t textStart = next.size;
    if (terminal.lastDrawn->size != textStart + drawnCells ||
        !copyScreenRecord(next, *terminal.lastDrawn)) {
        return false;
    }
    for (std::size_t index = 0; index < count; ++index) {
        TextEdit edit = edits[index];
        edit.at += textStart;
        if (!applyScreenEdit(next, edit)) {
            // The screen is written after all, after the bytes that came before the text.
            const std::string written = terminal.lastDrawn->head.substr(0, textStart);
            startScreenRecord(next);
            recordScreenBytes(next, written);
            return false;
        }
    }
    terminal.keptFrom = textStart;
    return true;
}

bool terminalScreenBeingDrawnIs(std::string_view bytes) {
    TerminalScreen& terminal = screen();
    takeWritten();
    return screenRecordIs(recordWritten(terminal), bytes);
}

bool terminalScreenTextIs(std::string_view text) {
    const TerminalScreen& terminal = screen();
    if (!terminal.open || !terminal.drawingNext || terminal.keptFrom > terminal.next.head.size()) {
        return true;
    }
    std::string whole = terminal.next.head.substr(0, terminal.keptFrom);
    whole.append(text);
    return terminalScreenBeingDrawnIs(whole);
}

void showCursorOnTerminal(bool shown) {
    screen().cursorWanted = shown;
}

void ringBell() {
    TerminalScreen& terminal = screen();
    terminal.bellWanted = terminal.open;
}

void putTerminalScreen() {
    TerminalScreen& terminal = screen();
    if (!terminal.open || terminal.broken) {
        return;
    }
    takeWritten();
    if (terminal.drawingNext) {
        terminal.lastScreen = Clock::now();
    }
    sendNewest(terminal);
}

void drawTerminalScreenAgain() {
    TerminalScreen& terminal = screen();
    if (!terminal.open || terminal.broken) {
        return;
    }
    takeWritten();
    terminal.holds = TerminalHolds::UNKNOWN;
    if (!terminal.drawingNext) {
        beginResync(terminal);
        sendDueWork(terminal, true);
    }
}

void echoOnTerminal(std::string_view bytes) {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    takeWritten();
    sendEverything(terminal);
    recordScreenBytes(recordWritten(terminal), bytes);
    terminal.answered = true;
}

void eraseEchoedByte() {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    takeWritten();
    sendEverything(terminal);
    ScreenRecord& record = recordWritten(terminal);
    if (record.keptSize == 0 || terminal.broken) {
        dropLastScreenByte(record);
        return;
    }
    const int column = columnAt(record, record.size - 1);
    const bool scrolledForIt =
        column == SCREEN_WIDTH &&
        record.lastRow >= static_cast<std::uint64_t>(windowOf(terminal.fd).rows);
    dropLastScreenByte(record);
    terminal.sent = record.size;
    if (terminal.holds != TerminalHolds::UNKNOWN &&
        (scrolledForIt || !windowTakesRows(windowOf(terminal.fd)))) {
        // The window scrolled for the erased byte's row, or wraps rows itself: the screen whole.
        beginResync(terminal);
        sendEverything(terminal);
        return;
    }
    appendColumnMove(column == SCREEN_WIDTH ? 0 : column, terminal.pending);
    terminal.pending.append(ERASE_CHARACTER);
    terminal.writer.column = column;
    if (column == SCREEN_WIDTH && record.size > record.keptStart) {
        // The byte began its row after a full one: the cursor goes back past that row's end, as
        // after the row's last byte, which is written again.
        terminal.pending.append(CURSOR_UP);
        appendColumnMove(SCREEN_WIDTH - 1, terminal.pending);
        terminal.writer.column = SCREEN_WIDTH - 1;
        layOutBytes(terminal.writer, keptBytesFrom(record, record.size - 1), terminal.pending);
    }
    writePending(terminal);
}

void makeTerminalScreenExact() {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    takeWritten();
    sendEverything(terminal);
}

ScreenWork terminalScreenWork() {
    const TerminalScreen& terminal = screen();
    if (!terminal.open || terminal.broken) {
        return ScreenWork{};
    }
    if (terminal.taken < terminal.pending.size()) {
        return ScreenWork{terminal.fd, -1};
    }
    if (!newestSent(terminal) || terminal.holds == TerminalHolds::CLEARED) {
        return ScreenWork{-1, 0};
    }
    if (terminal.holds == TerminalHolds::WINDOW) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            terminal.lastScreen + QUIET_TIME - Clock::now());
        return ScreenWork{-1, static_cast<int>(std::max<Clock::rep>(0, left.count()) + 1)};
    }
    return ScreenWork{};
}

void goOnWithTerminalScreen() {
    TerminalScreen& terminal = screen();
    if (!terminal.open || terminal.broken) {
        return;
    }
    if (!writePending(terminal)) {
        return;
    }
    if (!newestSent(terminal)) {
        sendNewest(terminal);
        return;
    }
    sendDueWork(terminal, false);
}

bool terminalScreenFailed() {
    return screen().broken;
}
