// The terminal screen as the program drives it, on a pseudo-terminal whose other end the test
// reads into libvterm with its scrollback: the editor's screens, drawn by the screen functions from
// a document that random keys edit, put on the terminal before each wait, as the console does.
// Each screen takes the text before the first cell that changed from the screen before it, as
// the editor draws it, and must be the whole screen all the same. After every key the window (its
// rows, the cursor and whether it shows) must be what a clear and the whole screen leave; after a
// pause the scrollback too; and when keys come faster than the terminal reads, the same once both
// are quiet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/control_sequences.h"
#include "console/linux/terminal_output_linux.h"
#include "console/linux/terminal_screen_linux.h"
#include "console/screen_change.h"
#include "document/cell_array.h"
#include "document/text_buffer.h"
#include "harness/terminal_emulator.h"
#include "tests/console/editor_screens.h"
#include "ui/screen_header.h"

namespace {

// Written to the terminal by the test after the screen's own bytes: once it has come out at the
// other end, so has everything before it. The screen sends no attributes, so a reset of them
// changes nothing.
const std::string IN_ORDER_MARK = "\x1b[0m";

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += "|" + row + "|\n";
    }
    return text;
}

// A pseudo-terminal whose screen is the terminal screen's, and the emulator that reads it.
class TerminalUnderTest {
  public:
    TerminalUnderTest(int rows, int columns) : emulator(rows, columns, Scrollback::Kept) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        opened = openpty(&master, &slave, nullptr, nullptr, &size) == 0;
        if (opened) {
            termios modes{};
            tcgetattr(slave, &modes);
            cfmakeraw(&modes);
            tcsetattr(slave, TCSANOW, &modes);
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
            openScreenOutput(slave, true);
            showCursorOnTerminal(false);
        }
    }
    ~TerminalUnderTest() {
        if (opened) {
            std::thread closing([] { closeScreenOutput(); });
            while (!drain(10)) {
            }
            closing.join();
            close(slave);
            close(master);
        }
    }
    TerminalUnderTest(const TerminalUnderTest&) = delete;
    TerminalUnderTest& operator=(const TerminalUnderTest&) = delete;

    // The program draws `screen` and waits: what it writes before the wait is put on the terminal.
    static void draw(const std::string& screen) {
        clearHeldScreen();
        std::cout << screen;
        putScreenOnTerminal();
    }

    // The editor's screen of `buffer`, as the editor draws it after its own screen: the text taken
    // from the last screen and the keys' changes, or where that cannot be the text before the first
    // cell that changed taken and the rest written. It must be the whole screen.
    static void drawTaking(TextBuffer& buffer, TextChanges& changes, const std::string& screen) {
        clearHeldScreen();
        std::cout << screen.substr(0, screen.size() - static_cast<std::size_t>(buffer.size));
        std::int32_t taken = buffer.size;
        if (changes.tooMany ||
            !keepEditedTerminalScreen(static_cast<std::uint64_t>(changes.drawnSize),
                                      changes.edits.data(), changes.edits.size())) {
            taken = static_cast<std::int32_t>(
                keepFromLastTerminalScreen(static_cast<std::uint64_t>(changes.unchangedBefore)));
            printFrom(std::cout, buffer, taken);
        }
        EXPECT_TRUE(terminalScreenBeingDrawnIs(screen))
            << "the text from cell " << taken << " of " << buffer.size << ", after "
            << changes.edits.size() << " edits";
        noteTextDrawn(changes, buffer);
        putScreenOnTerminal();
    }

    // As the console's wait does while no key comes: what is due, as the terminal takes it, until
    // nothing more is due within `withinMs`; then everything sent is read.
    void settle(int withinMs = 0) {
        for (;;) {
            drain(0);
            const ScreenWork work = terminalScreenWork();
            if (work.writableFd >= 0) {
                pollfd writable{work.writableFd, POLLOUT, 0};
                poll(&writable, 1, 5);
            } else if (work.dueInMs < 0 || work.dueInMs > withinMs) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(work.dueInMs));
            }
            goOnWithTerminalScreen();
        }
        readEverything();
    }

    // A pause: the terminal is made exact, as the quiet time would make it.
    void pause() {
        std::thread exact([] { makeTerminalScreenExact(); });
        bool done = false;
        while (!done) {
            done = terminalScreenWork().writableFd < 0;
            drain(5);
        }
        exact.join();
        readEverything();
    }

    // Takes in what the terminal has; true when nothing came for `waitMs`.
    bool drain(int waitMs) {
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, waitMs) <= 0) {
            return true;
        }
        char bytes[65536];
        for (ssize_t count; (count = read(master, bytes, sizeof bytes)) > 0;) {
            received.append(bytes, static_cast<std::size_t>(count));
        }
        const std::size_t mark = received.rfind(IN_ORDER_MARK);
        // Fed up to the last mark only: the bytes after it may end in the middle of a sequence.
        if (mark != std::string::npos) {
            emulator.feed(received.substr(0, mark));
            sent.append(received, 0, mark);
            sentBytes += mark;
            received.erase(0, mark + IN_ORDER_MARK.size());
        }
        return false;
    }

    void readEverything() {
        if (write(slave, IN_ORDER_MARK.data(), IN_ORDER_MARK.size()) < 0) {
            return;
        }
        const std::size_t before = sentBytes;
        for (;;) {
            drain(10);
            if (received.empty() && (sentBytes != before || lastMarkSeen())) {
                return;
            }
        }
    }

    bool opened = false;
    TerminalEmulator emulator;
    // What the terminal was sent so far.
    std::string sent;
    std::size_t sentBytes = 0;

  private:
    bool lastMarkSeen() const { return true; }

    int master = -1;
    int slave = -1;
    std::string received;
};

// What a clear and the whole screen leave, the cursor hidden as the editor keeps it.
void expectAsWhole(const TerminalEmulator& terminal, const std::string& screen, bool scrollback,
                   const std::string& where) {
    TerminalEmulator whole(terminal.rowCount(), terminal.columnCount(), Scrollback::Kept);
    ScreenRecord record;
    startScreenRecord(record);
    recordScreenBytes(record, screen);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(record, writer, bytes);
    whole.feed(bytes);
    ASSERT_EQ(terminal.window(), whole.window()) << where << ", the terminal:\n"
                                                 << joined(terminal.window()) << "whole:\n"
                                                 << joined(whole.window());
    ASSERT_EQ(terminal.cursor().row, whole.cursor().row) << where;
    ASSERT_EQ(terminal.cursor().column, whole.cursor().column) << where;
    ASSERT_FALSE(terminal.cursorVisible()) << where;
    if (scrollback) {
        ASSERT_EQ(terminal.scrollback(), whole.scrollback()) << where;
    }
}

// As expectAsWhole for a screen longer than what is sent of it whole, which begins at a row that
// stays while keys change the text: the terminal's scrollback holds the same rows as after a clear
// and the whole screen, counted from the last, from a row near where the whole screen begins.
void expectAsWholeFromItsRow(const TerminalEmulator& terminal, const std::string& screen,
                             const std::string& where) {
    expectAsWhole(terminal, screen, false, where);
    TerminalEmulator whole(terminal.rowCount(), terminal.columnCount(), Scrollback::Kept);
    ScreenRecord record;
    startScreenRecord(record);
    recordScreenBytes(record, screen);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(record, writer, bytes);
    whole.feed(bytes);
    const std::vector<std::string> kept = terminal.scrollback();
    const std::vector<std::string> wholeKept = whole.scrollback();
    const std::size_t common = std::min(kept.size(), wholeKept.size());
    ASSERT_TRUE(std::equal(kept.end() - static_cast<std::ptrdiff_t>(common), kept.end(),
                           wholeKept.end() - static_cast<std::ptrdiff_t>(common)))
        << where;
    // Between SCREEN_SHOWN_LEAST and SCREEN_SHOWN_MOST bytes: rows of at most 91 bytes.
    const std::size_t least = SCREEN_SHOWN_LEAST / 91;
    ASSERT_GE(kept.size(), std::min(least, wholeKept.size())) << where;
}

enum class Mark { AT_THE_END, IN_THE_MIDDLE, AT_THE_START };

struct Shape {
    int rows;
    int columns;
    int documentRows;
    Mark mark;
};

std::string describe(const testing::TestParamInfo<Shape>& info) {
    const char* marks[] = {"End", "Middle", "Start"};
    return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows) + "_" +
           std::to_string(info.param.documentRows) + "rows_" +
           marks[static_cast<int>(info.param.mark)];
}

void fill(TextBuffer& buffer, const Shape& shape, std::minstd_rand& random) {
    for (int row = 0; row < shape.documentRows; ++row) {
        for (unsigned count = static_cast<unsigned>(random()) % 90; count > 0; --count) {
            buffer.insert(static_cast<unsigned char>('a' + static_cast<unsigned>(random()) % 26));
        }
        buffer.insert(LINE_BREAK);
    }
    const std::int32_t target = shape.mark == Mark::AT_THE_START    ? 0
                                : shape.mark == Mark::IN_THE_MIDDLE ? buffer.size / 2
                                                                    : buffer.size - 1;
    while (buffer.cursor > target) {
        buffer.move('L');
    }
}

class TerminalScreenProperty : public testing::TestWithParam<Shape> {};

TEST_P(TerminalScreenProperty, LeavesTheWindowAsTheWholeScreenAfterEveryKeyAndAllOfItAfterAPause) {
    const Shape shape = GetParam();
    const std::string name = "notatki.qzn";
    std::minstd_rand random(static_cast<unsigned>(shape.rows * 1000 + shape.documentRows));
    TextBuffer buffer;
    fill(buffer, shape, random);
    TerminalUnderTest terminal(shape.rows, shape.columns);
    ASSERT_TRUE(terminal.opened);
    std::string screen = editorScreen(buffer, name);
    TerminalUnderTest::draw(screen);
    TextChanges changes;
    noteTextDrawn(changes, buffer);
    terminal.settle();
    expectAsWhole(terminal.emulator, screen, true, "the first screen");
    for (int key = 0; key < 160 && !testing::Test::HasFatalFailure(); ++key) {
        const std::string where = "key " + std::to_string(key);
        const unsigned step = static_cast<unsigned>(random()) % 100;
        if (step < 10) {
            // Keys faster than the terminal reads: a screen for each, none of them read yet.
            for (int burst = 0; burst < 8; ++burst) {
                pressRandomKey(buffer, random, &changes);
                TerminalUnderTest::drawTaking(buffer, changes, editorScreen(buffer, name));
            }
        } else if (step < 15) {
            // A message after the screen, and a key already typed that replaces it unseen: a new
            // row, as many rows as the message took.
            std::cout << "Nie udalo sie zapisac pliku!\n";
            changeText(buffer, &changes, [&] { buffer.insert(LINE_BREAK); });
        } else {
            pressRandomKey(buffer, random, &changes);
        }
        screen = editorScreen(buffer, name);
        TerminalUnderTest::drawTaking(buffer, changes, screen);
        terminal.settle();
        expectAsWhole(terminal.emulator, screen, false, where);
        if (step >= 95) {
            terminal.pause();
            expectAsWhole(terminal.emulator, screen, true, where + ", after a pause");
        }
    }
    // The quiet time as the console's wait keeps it: the scrollback follows once it has passed.
    terminal.settle(1000);
    expectAsWhole(terminal.emulator, screen, true, "after the quiet time");
    // tmux (its scroll-on-clear, on by default) takes an erase from the window's top-left corner
    // to its end for a clear, and copies the whole window into its scrollback.
    EXPECT_EQ(terminal.sent.find("\x1b[1;1H\x1b[J"), std::string::npos);
    EXPECT_EQ(terminal.sent.find("\x1b[H\x1b[J"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TerminalScreenProperty,
    testing::Values(Shape{24, 80, 70, Mark::AT_THE_END}, Shape{24, 80, 70, Mark::IN_THE_MIDDLE},
                    Shape{24, 80, 70, Mark::AT_THE_START}, Shape{24, 120, 15, Mark::AT_THE_END},
                    Shape{50, 80, 160, Mark::IN_THE_MIDDLE},
                    Shape{50, 120, 160, Mark::AT_THE_START}, Shape{50, 80, 5, Mark::AT_THE_END},
                    Shape{24, 120, 160, Mark::IN_THE_MIDDLE}),
    describe);

// Texts of the program benchmark's sizes, with lines of 0 to 90 bytes (some wrapping), and keys at
// its end, in its middle, at its start, at the row where the whole screen begins and at the line of
// the first byte that the record keeps: letters, Enter, Backspace joining lines, Left and Right
// over line breaks. Each screen is kept from the one before and the key's change, and must be the
// whole screen; a key before the rows that a long screen shows sends nothing; after a pause the
// terminal is as after a clear and the whole screen.
enum class Place { END, MIDDLE, START, SHOWN_START, KEPT_START };

struct LongText {
    std::size_t size;
    Place place;
    int keys;
};

std::string describeLong(const testing::TestParamInfo<LongText>& info) {
    const char* places[] = {"End", "Middle", "Start", "ShownStart", "KeptStart"};
    return std::to_string(info.param.size >> 10) + "KiB_" +
           places[static_cast<int>(info.param.place)];
}

// A text of `size` cells in lines of 0 to 90 bytes, made at once.
void fillLongText(TextBuffer& buffer, std::size_t size, std::minstd_rand& random) {
    OwnedCells cells(allocateCells(static_cast<std::int32_t>(size)));
    ASSERT_TRUE(cells);
    std::size_t lineLeft = 0;
    for (std::size_t index = 0; index < size; ++index) {
        if (lineLeft == 0) {
            cells.get()[index] = CharCell(LINE_BREAK);
            lineLeft = 1 + static_cast<std::size_t>(random()) % 91;
        } else {
            cells.get()[index] =
                CharCell(static_cast<unsigned char>('a' + static_cast<unsigned>(random()) % 26));
            --lineLeft;
        }
    }
    cells.get()[size - 1] = CharCell(CURSOR_MARK);
    buffer.cells = std::move(cells);
    buffer.size = static_cast<std::int32_t>(size);
    buffer.cursor = buffer.size - 1;
}

// The mark moved to `target` at once, as many moves of it would leave the text.
void placeMark(TextBuffer& buffer, std::int32_t target) {
    CharCell* const cells = buffer.cells.get();
    for (std::int32_t index = buffer.cursor; index < buffer.size - 1; ++index) {
        cells[index] = cells[index + 1];
    }
    for (std::int32_t index = buffer.size - 1; index > target; --index) {
        cells[index] = cells[index - 1];
    }
    cells[target] = CharCell(CURSOR_MARK);
    buffer.cursor = target;
}

// The cell that begins the line of `cell`.
std::int32_t lineStartOf(const TextBuffer& buffer, std::int32_t cell) {
    while (cell > 0 && buffer.cells.get()[cell - 1].getChar() != LINE_BREAK) {
        --cell;
    }
    return cell;
}

// The screen as the editor shows `buffer`, after a key changed it from `screen`: the same change
// made to the bytes of the screen, as the text prints them.
void changeScreenAsText(std::string& screen, std::size_t textStart, const TextBuffer& buffer,
                        std::int32_t sizeBefore, std::int32_t cursorBefore) {
    const auto shown = [&](std::int32_t cell) {
        const unsigned char byte = buffer.cells.get()[cell].getChar();
        return static_cast<char>(byte == LINE_BREAK ? '\n' : byte);
    };
    if (buffer.size > sizeBefore) {
        screen.insert(textStart + static_cast<std::size_t>(cursorBefore), 1, shown(cursorBefore));
    } else if (buffer.size < sizeBefore) {
        screen.erase(textStart + static_cast<std::size_t>(buffer.cursor), 1);
    } else {
        screen[textStart + static_cast<std::size_t>(cursorBefore)] = shown(cursorBefore);
        screen[textStart + static_cast<std::size_t>(buffer.cursor)] = shown(buffer.cursor);
    }
}

class TerminalScreenOfLongTexts : public testing::TestWithParam<LongText> {};

TEST_P(TerminalScreenOfLongTexts, KeepsEveryScreenAsTheWholeOneAndSendsNothingBeforeWhatItShows) {
    const LongText text = GetParam();
    const std::string name = "notatki.qzn";
    std::minstd_rand random(static_cast<unsigned>(text.size));
    TextBuffer buffer;
    fillLongText(buffer, text.size, random);
    std::string screen = editorScreen(buffer, name);
    const std::size_t textStart = screen.size() - static_cast<std::size_t>(buffer.size);
    ScreenRecord whole;
    startScreenRecord(whole);
    recordScreenBytes(whole, screen);
    const std::int32_t shownStart = static_cast<std::int32_t>(
        wholeScreenStart(whole) - std::min(wholeScreenStart(whole), textStart));
    const std::int32_t keptStart = static_cast<std::int32_t>(
        whole.keptStart - std::min<std::uint64_t>(whole.keptStart, textStart));
    const std::int32_t places[] = {buffer.size - 1, lineStartOf(buffer, buffer.size / 2), 0,
                                   shownStart, lineStartOf(buffer, keptStart)};
    placeMark(buffer, places[static_cast<int>(text.place)]);
    screen = editorScreen(buffer, name);
    TerminalUnderTest terminal(25, 80);
    ASSERT_TRUE(terminal.opened);
    TerminalUnderTest::draw(screen);
    TextChanges changes;
    noteTextDrawn(changes, buffer);
    terminal.settle();
    // Of a long text the middle (from 10 MiB) and the start (from 1 MiB) lie before what is shown.
    const bool beforeShown = (text.place == Place::MIDDLE && text.size >= (10u << 20)) ||
                             (text.place == Place::START && text.size >= (1u << 20));
    for (int key = 0; key < text.keys && !testing::Test::HasFatalFailure(); ++key) {
        const std::int32_t sizeBefore = buffer.size;
        const std::int32_t cursorBefore = buffer.cursor;
        const unsigned choice = static_cast<unsigned>(random()) % 100;
        changeText(buffer, &changes, [&] {
            if (choice < 40) {
                buffer.insert(static_cast<unsigned char>('k' + choice % 3));
            } else if (choice < 50) {
                buffer.insert(LINE_BREAK);
            } else if (choice < 70) {
                buffer.eraseBeforeCursor();
            } else if (choice < 85) {
                buffer.move('L');
            } else {
                buffer.move('P');
            }
        });
        if (buffer.size == sizeBefore && buffer.cursor == cursorBefore) {
            continue;
        }
        changeScreenAsText(screen, textStart, buffer, sizeBefore, cursorBefore);
        const std::size_t sentBefore = terminal.sentBytes;
        TerminalUnderTest::drawTaking(buffer, changes, screen);
        terminal.settle();
        if (beforeShown) {
            ASSERT_EQ(terminal.sentBytes, sentBefore) << "key " << key;
        }
    }
    EXPECT_EQ(screen, editorScreen(buffer, name));
    terminal.settle(1000);
    expectAsWholeFromItsRow(terminal.emulator, screen, "after the quiet time");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalScreenOfLongTexts,
    testing::Values(
        LongText{100u << 10, Place::END, 150}, LongText{100u << 10, Place::MIDDLE, 150},
        LongText{100u << 10, Place::START, 150}, LongText{1u << 20, Place::END, 150},
        LongText{1u << 20, Place::MIDDLE, 150}, LongText{1u << 20, Place::START, 150},
        LongText{1u << 20, Place::SHOWN_START, 150}, LongText{1u << 20, Place::KEPT_START, 150},
        LongText{10u << 20, Place::END, 100}, LongText{10u << 20, Place::MIDDLE, 100},
        LongText{10u << 20, Place::START, 100}, LongText{10u << 20, Place::SHOWN_START, 100},
        LongText{10u << 20, Place::KEPT_START, 100}, LongText{64u << 20, Place::END, 40},
        LongText{64u << 20, Place::MIDDLE, 40}, LongText{64u << 20, Place::START, 40},
        LongText{64u << 20, Place::SHOWN_START, 40}),
    describeLong);

// Once the quiet time has passed the scrollback is sent again in pieces, each once the terminal
// has taken the one before; a key meanwhile ends it and gets its window, and the next pause sends
// it whole.
TEST(TerminalScreenResync, GivesWayToAKey) {
    const std::string name = "notatki.qzn";
    TextBuffer buffer;
    for (int row = 0; row < 3000; ++row) {
        for (const char byte : "wiersz " + std::to_string(row)) {
            buffer.insert(static_cast<unsigned char>(byte));
        }
        buffer.insert(LINE_BREAK);
    }
    TerminalUnderTest terminal(24, 80);
    ASSERT_TRUE(terminal.opened);
    std::string screen = editorScreen(buffer, name);
    TerminalUnderTest::draw(screen);
    TextChanges changes;
    noteTextDrawn(changes, buffer);
    terminal.settle();
    for (int step = 0; step < 600; ++step) {
        changeText(buffer, &changes, [&] { buffer.move('L'); });  // to a row far above the window
    }
    TerminalUnderTest::drawTaking(buffer, changes, editorScreen(buffer, name));
    terminal.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::size_t before = terminal.sentBytes;
    goOnWithTerminalScreen();
    terminal.readEverything();
    const std::size_t piece = terminal.sentBytes - before;
    EXPECT_GT(piece, 0u) << "no resync after the quiet time";
    EXPECT_LT(piece, screen.size() / 2) << "the resync in one piece";
    changeText(buffer, &changes, [&] { buffer.insert('k'); });
    screen = editorScreen(buffer, name);
    TerminalUnderTest::drawTaking(buffer, changes, screen);
    terminal.settle();
    expectAsWhole(terminal.emulator, screen, false, "the key during the resync");
    terminal.settle(1000);
    expectAsWhole(terminal.emulator, screen, true, "after the next pause");
}

}  // namespace
