// A new screen sent as a change must leave the terminal as a clear and the whole screen would:
// the window and the scrollback, which the emulator keeps row by row. The screens
// are the editor's own, drawn by the screen functions from a document that random keys edit.
#include "console/screen_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/control_sequences.h"
#include "document/text_buffer.h"
#include "harness/terminal_emulator.h"
#include "tests/console/editor_screens.h"
#include "ui/screen_header.h"

namespace {

ScreenRecord recordOf(const std::string& screen) {
    ScreenRecord record;
    startScreenRecord(record);
    recordScreenBytes(record, screen);
    return record;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += "|" + row + "|\n";
    }
    return text;
}

// What a clear and the whole screen leave.
void expectSameAsWhole(const TerminalEmulator& changed, const std::string& screen,
                       TerminalWindow window, const std::string& where) {
    TerminalEmulator whole(window.rows, window.columns, Scrollback::Kept);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(recordOf(screen), writer, bytes);
    whole.feed(bytes);
    ASSERT_EQ(changed.window(), whole.window()) << where << ", sent as a change:\n"
                                                << joined(changed.window()) << "whole:\n"
                                                << joined(whole.window());
    ASSERT_EQ(changed.scrollback(), whole.scrollback()) << where;
}

struct Shape {
    int rows;
    int columns;
    int documentRows;
    bool longName;
};

std::string nameOf(const Shape& shape) {
    return std::to_string(shape.columns) + "x" + std::to_string(shape.rows) + "_" +
           std::to_string(shape.documentRows) + "rows" + (shape.longName ? "_longName" : "");
}

std::string describe(const testing::TestParamInfo<Shape>& info) {
    return nameOf(info.param);
}

// Found by GoogleTest for the case's listing and failures, in place of the case's bytes.
void PrintTo(const Shape& shape, std::ostream* stream) {
    *stream << nameOf(shape);
}

class ScreenChangeProperty : public testing::TestWithParam<Shape> {};

TEST_P(ScreenChangeProperty, LeavesTheWindowAndTheScrollbackAsTheWholeScreenWould) {
    const Shape shape = GetParam();
    const TerminalWindow window{shape.rows, shape.columns};
    const std::string name = shape.longName ? std::string(85, 'n') + ".qzn" : "notatki.qzn";
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::minstd_rand random(seed);
        TextBuffer buffer;
        for (int row = 0; row < shape.documentRows; ++row) {
            for (unsigned count = static_cast<unsigned>(random()) % 90; count > 0; --count) {
                buffer.insert(
                    static_cast<unsigned char>('a' + static_cast<unsigned>(random()) % 26));
            }
            buffer.insert(LINE_BREAK);
        }
        TerminalEmulator terminal(shape.rows, shape.columns, Scrollback::Kept);
        ScreenRecord shown = recordOf(editorScreen(buffer, name));
        ScreenWriter writer;
        std::string bytes;
        appendWholeScreen(shown, writer, bytes);
        terminal.feed(bytes);
        int changes = 0;
        for (int key = 0; key < 150; ++key) {
            pressRandomKey(buffer, random);
            const std::string screen = editorScreen(buffer, name);
            ScreenRecord next = recordOf(screen);
            bytes.clear();
            if (appendScreenChange(shown, next, window, writer, bytes)) {
                ++changes;
            } else {
                appendWholeScreen(next, writer, bytes);
            }
            terminal.feed(bytes);
            expectSameAsWhole(terminal, screen, window,
                              "seed " + std::to_string(seed) + ", key " + std::to_string(key));
            if (HasFatalFailure()) {
                return;
            }
            std::swap(shown, next);
        }
        EXPECT_GT(changes, 0) << "no key was sent as a change";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenChangeProperty,
                         testing::Values(Shape{24, 80, 1, false}, Shape{24, 80, 15, true},
                                         Shape{24, 80, 70, false}, Shape{24, 120, 70, true},
                                         Shape{50, 80, 30, false}, Shape{50, 80, 160, true},
                                         Shape{50, 120, 160, false}, Shape{50, 120, 5, true}),
                         describe);

// Screens of megabytes keep only their first and last bytes: a change is still found where it is,
// and where it lies above the window the screen is drawn in full.
TEST(ScreenChangeOfLongScreens, IsFoundAmongTheKeptBytesAndNotGuessedAboveTheWindow) {
    std::string rows;
    while (rows.size() < (2u << 20)) {
        rows += "wiersz " + std::to_string(rows.size()) + "\n";
    }
    const std::string line(2u << 20, 'a');
    std::string early = rows;
    early[10] = 'X';
    std::string aboveTheWindow = rows;
    aboveTheWindow[rows.size() - 2000] = 'X';
    // The last block whole, and its last byte changed.
    const std::string wholeBlocks = rows.substr(0, (2u << 20) - 1) + "k";
    std::string lastByteOfABlock = wholeBlocks;
    lastByteOfABlock.back() = 'X';
    const struct {
        const char* name;
        const std::string& shown;
        std::string next;
        bool changed;
    } cases[] = {
        {"typed at the end", rows, rows + "x", true},
        {"typed at the end of one long line", line, line + "x", true},
        {"erased at the end", rows + "xy", rows + "x", true},
        {"changed at the end of a whole block", wholeBlocks, lastByteOfABlock, true},
        // Before the bytes that the whole screen shows: the terminal holds nothing of it.
        {"changed before what is shown whole", rows, early, true},
        {"changed above the window", rows, aboveTheWindow, false},
        {"a row shorter", rows, rows.substr(0, rows.size() - 1), false},
    };
    const TerminalWindow window{25, 80};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ScreenRecord shown = recordOf(test.shown);
        const ScreenRecord next = recordOf(test.next);
        TerminalEmulator terminal(window.rows, window.columns, Scrollback::Kept);
        ScreenWriter writer;
        std::string bytes;
        appendWholeScreen(shown, writer, bytes);
        terminal.feed(bytes);
        bytes.clear();
        EXPECT_EQ(appendScreenChange(shown, next, window, writer, bytes), test.changed);
        if (test.changed) {
            EXPECT_LT(bytes.size(), 40u);
            terminal.feed(bytes);
            TerminalEmulator whole(window.rows, window.columns, Scrollback::Kept);
            ScreenWriter wholeWriter;
            std::string wholeBytes;
            appendWholeScreen(next, wholeWriter, wholeBytes);
            whole.feed(wholeBytes);
            EXPECT_EQ(terminal.window(), whole.window());
            EXPECT_EQ(terminal.scrollback(), whole.scrollback());
        }
    }
}

// Of a long text with no line break only the last bytes are sent; its last rows must still stand
// in the columns where the whole text puts them, after the bytes whose blocks were dropped.
TEST(ScreenChangeOfLongScreens, ALongLineShownWholeEndsInTheColumnsOfTheWholeText) {
    std::string line((2u << 20) + 37, 'a');
    line += "koniec";
    TerminalEmulator terminal(25, SCREEN_WIDTH, Scrollback::Kept);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(recordOf(line), writer, bytes);
    terminal.feed(bytes);
    const std::string lastRow = line.substr((line.size() - 1) / SCREEN_WIDTH * SCREEN_WIDTH);
    EXPECT_EQ(terminal.window().back(), lastRow);
}

// An erased byte that ended a whole block, and another in its place: the record holds the new
// screen's bytes, rows and columns, nothing of the erased byte.
TEST(ScreenRecordTest, AnErasedByteIsGoneFromTheRecord) {
    const std::string block(SCREEN_BLOCK, 'a');
    ScreenRecord retyped = recordOf(block);
    ASSERT_TRUE(dropLastScreenByte(retyped));
    recordScreenBytes(retyped, "b");
    EXPECT_TRUE(screenRecordIs(retyped, block.substr(0, SCREEN_BLOCK - 1) + "b"));
}

// An erase from the cursor to the end of the window, sent with the cursor at the window's top-left
// corner: tmux (scroll-on-clear, on by default) takes it for a clear and copies the whole window
// into its scrollback first.
bool erasesBelowFromTheCorner(const std::string& bytes) {
    return bytes.find("\x1b[1;1H\x1b[J") != std::string::npos ||
           bytes.find("\x1b[H\x1b[J") != std::string::npos;
}

// A document of 40 lines with the mark at the start of the window's first row: x, y, Left, Left,
// each a change at the window's corner or next to it.
TEST(ScreenChangeAtTheWindowsCorner, ErasesNothingBelowFromTheCorner) {
    const TerminalWindow window{24, 80};
    TextBuffer buffer;
    // The header and the banner take 7 rows: the window's first row is the text's line 17.
    int afterTheMark = 0;
    for (int line = 1; line <= 40; ++line) {
        std::string text = "wiersz " + std::to_string(line);
        if (line < 40) {
            text += static_cast<char>(LINE_BREAK);
        }
        for (const char byte : text) {
            buffer.insert(static_cast<unsigned char>(byte));
        }
        afterTheMark += line >= 17 ? static_cast<int>(text.size()) : 0;
    }
    while (afterTheMark-- > 0) {
        buffer.move('L');
    }
    TerminalEmulator terminal(window.rows, window.columns, Scrollback::Kept);
    ScreenRecord shown = recordOf(editorScreen(buffer, "a.qzn"));
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(shown, writer, bytes);
    terminal.feed(bytes);
    ASSERT_EQ(terminal.row(0).substr(0, 12), "\u2551wiersz 17");
    const std::vector<std::function<void()>> keys = {
        [&] { buffer.insert('x'); }, [&] { buffer.insert('y'); }, [&] { buffer.move('L'); },
        [&] { buffer.move('L'); }};
    for (std::size_t key = 0; key < keys.size(); ++key) {
        keys[key]();
        const std::string screen = editorScreen(buffer, "a.qzn");
        ScreenRecord next = recordOf(screen);
        bytes.clear();
        ASSERT_TRUE(appendScreenChange(shown, next, window, writer, bytes)) << "key " << key;
        EXPECT_FALSE(erasesBelowFromTheCorner(bytes)) << "key " << key;
        terminal.feed(bytes);
        expectSameAsWhole(terminal, screen, window, "key " + std::to_string(key));
        std::swap(shown, next);
    }
}

// 30 lines of 100 bytes, 60 rows: every second row is full.
std::string linesOf100Bytes() {
    std::string screen;
    for (int line = 0; line < 30; ++line) {
        screen += std::string(100, static_cast<char>('a' + line % 26)) + (line < 29 ? "\n" : "");
    }
    return screen;
}

// Lines of 100 bytes: every second row is full. A change at the start of the window's first row,
// whose row above is a full one that has scrolled out of the window, is still a change.
TEST(ScreenChangeAtTheWindowsCorner, AfterAFullRowAboveTheWindowIsStillAChange) {
    const TerminalWindow window{25, 80};
    const std::string screen = linesOf100Bytes();
    // 60 rows: the window shows rows 35 to 59, and row 35 is the second of line 17.
    std::string changed = screen;
    changed[17 * 101 + 80] = 'X';
    TerminalEmulator terminal(window.rows, window.columns, Scrollback::Kept);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(recordOf(screen), writer, bytes);
    terminal.feed(bytes);
    bytes.clear();
    ASSERT_TRUE(appendScreenChange(recordOf(screen), recordOf(changed), window, writer, bytes));
    EXPECT_LT(bytes.size(), 80u * 25u * 2u) << "about a window";
    EXPECT_FALSE(erasesBelowFromTheCorner(bytes));
    terminal.feed(bytes);
    expectSameAsWhole(terminal, changed, window, "the changed screen");
}

// Only the window can be made right (a change above it as well): the window's rows are sent from
// the first that differs, here one that begins after a full row, and nothing when none differs.
TEST(ScreenChangeAtTheWindowsCorner, OnlyTheWindowSendsItsRowsFromTheFirstThatDiffers) {
    const TerminalWindow window{25, 80};
    const std::string screen = linesOf100Bytes();
    std::string aboveOnly = screen;
    aboveOnly[3] = 'X';
    std::string aboveAndAfterAFullRow = aboveOnly;
    aboveAndAfterAFullRow[25 * 101 + 80] = 'X';  // row 51 of 60, the second of line 25
    for (const auto& [next, sent] :
         {std::pair{aboveOnly, false}, std::pair{aboveAndAfterAFullRow, true}}) {
        TerminalEmulator terminal(window.rows, window.columns, Scrollback::Kept);
        ScreenWriter writer;
        std::string bytes;
        appendWholeScreen(recordOf(screen), writer, bytes);
        terminal.feed(bytes);
        bytes.clear();
        appendWindowChange(recordOf(screen), recordOf(next), window, writer, bytes);
        EXPECT_EQ(!bytes.empty(), sent);
        EXPECT_LT(bytes.size(), 80u * 10u);
        terminal.feed(bytes);
        TerminalEmulator whole(window.rows, window.columns, Scrollback::Kept);
        ScreenWriter wholeWriter;
        std::string wholeBytes;
        appendWholeScreen(recordOf(next), wholeWriter, wholeBytes);
        whole.feed(wholeBytes);
        EXPECT_EQ(terminal.window(), whole.window());
        EXPECT_EQ(terminal.cursor().row, whole.cursor().row);
        EXPECT_EQ(terminal.cursor().column, whole.cursor().column);
    }
}

// A screen longer than what is shown whole: typed at its end, each key a change, the terminal's
// scrollback (kept without limit here, as 100,000 rows of history would keep it) must begin where
// the whole screen's does, so that start must not move with every key.
TEST(ScreenChangeOfLongScreens, TypedAtTheEndLeavesTheScrollbackAsTheWholeScreen) {
    std::string screen;
    while (screen.size() < (2u << 20)) {
        screen += "wiersz " + std::to_string(screen.size()) + "\n";
    }
    const TerminalWindow window{25, 80};
    TerminalEmulator terminal(window.rows, window.columns, Scrollback::Kept);
    ScreenRecord shown = recordOf(screen);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(shown, writer, bytes);
    terminal.feed(bytes);
    for (const char typed : std::string("abc\nd")) {
        screen += typed;
        ScreenRecord next = recordOf(screen);
        bytes.clear();
        ASSERT_TRUE(appendScreenChange(shown, next, window, writer, bytes));
        terminal.feed(bytes);
        expectSameAsWhole(terminal, screen, window, std::string("after ") + typed);
        std::swap(shown, next);
    }
}

// A screen that takes the bytes before a change from the last screen, as far as that one keeps
// them, and is written on from there, must be recorded as the whole screen: screens of 3 MiB,
// whose first bytes are gone, changed far before, just before and inside the bytes they keep.
TEST(ScreenRecordTest, TakenFromTheLastScreenIsRecordedAsTheWholeScreen) {
    std::string last = "header\n";
    while (last.size() < (3u << 20)) {
        last += "wiersz " + std::to_string(last.size()) + (last.size() % 7 == 0 ? " " : "\n");
    }
    const std::string line(3u << 20, 'a');
    const ScreenRecord lastRecord = recordOf(last);
    const ScreenRecord lastLine = recordOf(line);
    // How far before the end the change is, and whether bytes can be taken before it.
    const struct {
        std::size_t fromTheEnd;
        bool taking;
    } changes[] = {
        {(3u << 20) - 3, false},       // in the header: nothing before it to take
        {(3u << 20) - 100000, false},  // among the bytes that are not kept
        {2u << 20, false},             // among the bytes that are not kept
        {500000, false},  // among the kept bytes, too few of them before it to show whole
        {300000, true},   // among the kept bytes, enough of them before it
        {1, true},        // among the kept bytes
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.fromTheEnd);
        for (const bool oneLine : {false, true}) {
            std::string next = oneLine ? line : last;
            const std::size_t changed = next.size() - change.fromTheEnd;
            next.insert(changed, "XY");
            ScreenRecord taking;
            startScreenRecord(taking);
            recordScreenBytes(taking, next.substr(0, 3));
            const std::uint64_t taken =
                takeFromScreenRecord(taking, oneLine ? lastLine : lastRecord, changed);
            EXPECT_LE(3 + taken, changed);
            EXPECT_EQ(taken > 0, change.taking) << taken << " taken";
            recordScreenBytes(taking, next.substr(3 + taken));
            EXPECT_TRUE(screenRecordIs(taking, next)) << taken << " taken";
        }
    }
}

}  // namespace
