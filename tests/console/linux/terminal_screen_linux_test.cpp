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
