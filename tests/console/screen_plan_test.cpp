// The planner of the terminal screen, in process and on one thread: the editor's screens, drawn by
// the screen functions from a document that random keys edit, collected as the console collects
// them and planned as it plans them before each wait, the planned bytes fed to libvterm with its
// scrollback, and the time the test's own. Each screen is kept from the one before and the keys'
// changes, as the editor draws it, and must be the whole screen all the same. After every key the
// window (its rows, the cursor and whether it shows) must be what a clear and the whole screen
// leave; after a pause the scrollback too; and when keys come faster than the terminal reads, the
// same once both are quiet.
#include "console/screen_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/control_sequences.h"
#include "console/screen_change.h"
#include "console/screen_collector.h"
#include "document/cell_array.h"
#include "document/text_buffer.h"
#include "harness/terminal_emulator.h"
#include "tests/console/editor_screens.h"

namespace {

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += "|" + row + "|\n";
    }
    return text;
}

// A terminal that the planner drives as the console does, with the terminal's reading and the
// passing of time in the test's hands: what is planned waits, unread, until the test lets the
// terminal read it, and nothing more is planned meanwhile.
class PlannedTerminal {
  public:
    PlannedTerminal(int rows, int columns)
        : emulator(rows, columns, Scrollback::Kept), window{rows, columns} {
        startDrawnScreens(screens);
        startTerminalPlan(plan, now);
        plan.cursorWanted = false;
    }

    // The program draws `screen` and waits: what it wrote before the wait is the newest screen.
    void draw(const std::string& screen) {
        clear();
        program << screen;
        put();
    }

    // The editor's screen of `buffer`, as the editor draws it after its own screen: the text taken
    // from the last screen and the keys' changes, or where that cannot be the text before the first
    // cell that changed taken and the rest written. It must be the whole screen.
    void drawTaking(TextBuffer& buffer, TextChanges& changes, const std::string& screen) {
        clear();
        program << screen.substr(0, screen.size() - static_cast<std::size_t>(buffer.size));
        stream.handOn();
        std::int32_t taken = buffer.size;
        if (changes.tooMany ||
            !takeEditedFromLastDrawn(screens, static_cast<std::uint64_t>(changes.drawnSize),
                                     changes.edits.data(), changes.edits.size())) {
            taken = static_cast<std::int32_t>(
                takeFromLastDrawn(screens, static_cast<std::uint64_t>(changes.unchangedBefore)));
            printFrom(program, buffer, taken);
            stream.handOn();
        }
        EXPECT_TRUE(screenWrittenIs(screens, screen))
            << "the text from cell " << taken << " of " << buffer.size << ", after "
            << changes.edits.size() << " edits";
        noteTextDrawn(changes, buffer);
        put();
    }

    // What the program writes on the screen after it was put.
    void write(const std::string& bytes) { program << bytes; }

    // As the console's wait does while no key comes: the terminal reads what it was sent, and
    // what falls due is planned as the time passes, until nothing more is due within `withinMs`.
    void settle(int withinMs = 0) {
        for (;;) {
            read();
            const int due = msUntilNextStep(plan, screens, now, false);
            if (due < 0 || due > withinMs) {
                break;
            }
            passTime(due);
            planNextStep(plan, screens, window, now, false, unread);
        }
        read();
    }

    // A pause: the terminal is made exact, as the quiet time would make it.
    void pause() {
        read();
        while (planNextStep(plan, screens, window, now, true, unread)) {
            read();
        }
    }

    // One step of what is due now, read by the terminal.
    void goOn() {
        if (unread.empty()) {
            planNextStep(plan, screens, window, now, false, unread);
        }
        read();
    }

    void passTime(int milliseconds) { now += std::chrono::milliseconds(milliseconds); }

    // The terminal's answer to the question whether it shows updates whole.
    void answerUpdatesShowWhole(bool whole) { noteUpdatesShowWhole(plan, whole); }
    // The terminal took the last resync at `bytesPerMs` of the screen's bytes a millisecond, as
    // the console measures it.
    void tookResyncAt(double bytesPerMs) { plan.bytesPerMs = bytesPerMs; }
    // In how many milliseconds more is due while no key comes; -1 never.
    int msUntilDue() { return msUntilNextStep(plan, screens, now, false); }

    TerminalEmulator emulator;
    // What the terminal was sent and has read so far.
    std::string sent;

  private:
    void clear() {
        stream.handOn();
        planClear(plan, screens);
        beginNextScreen(screens);
    }

    // The console puts the screen before it waits; the planner goes on only once the terminal
    // has read what it was sent before.
    void put() {
        stream.handOn();
        notePut(plan, screens, now);
        if (unread.empty()) {
            planNewest(plan, screens, window, unread);
        }
    }

    void read() {
        emulator.feed(unread);
        sent += unread;
        unread.clear();
    }

    TerminalWindow window;
    PlanClock::time_point now;
    DrawnScreens screens;
    ScreenStream stream{screens};
    std::ostream program{&stream};
    TerminalPlan plan;
    // Planned and not yet read by the terminal.
    std::string unread;
};

// A clear and the whole of `screen`, as a terminal is sent them.
void feedWholeScreen(TerminalEmulator& whole, const std::string& screen) {
    ScreenRecord record;
    startScreenRecord(record);
    recordScreenBytes(record, screen);
    ScreenWriter writer;
    std::string bytes;
    appendWholeScreen(record, writer, bytes);
    whole.feed(bytes);
}

// What a clear and the whole screen leave, the cursor hidden as the editor keeps it.
void expectAsWhole(const TerminalEmulator& terminal, const std::string& screen, bool scrollback,
                   const std::string& where) {
    TerminalEmulator whole(terminal.rowCount(), terminal.columnCount(), Scrollback::Kept);
    feedWholeScreen(whole, screen);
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
    feedWholeScreen(whole, screen);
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

std::string nameOf(const Shape& shape) {
    const char* marks[] = {"End", "Middle", "Start"};
    return std::to_string(shape.columns) + "x" + std::to_string(shape.rows) + "_" +
           std::to_string(shape.documentRows) + "rows_" + marks[static_cast<int>(shape.mark)];
}

std::string describe(const testing::TestParamInfo<Shape>& info) {
    return nameOf(info.param);
}

// Found by GoogleTest for the case's listing and failures, in place of the case's bytes.
void PrintTo(const Shape& shape, std::ostream* stream) {
    *stream << nameOf(shape);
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
    PlannedTerminal terminal(shape.rows, shape.columns);
    std::string screen = editorScreen(buffer, name);
    terminal.draw(screen);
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
                terminal.drawTaking(buffer, changes, editorScreen(buffer, name));
            }
        } else if (step < 15) {
            // A message after the screen, and a key already typed that replaces it unseen: a new
            // row, as many rows as the message took.
            terminal.write("Nie udalo sie zapisac pliku!\n");
            changeText(buffer, &changes, [&] { buffer.insert(LINE_BREAK); });
        } else {
            pressRandomKey(buffer, random, &changes);
        }
        screen = editorScreen(buffer, name);
        terminal.drawTaking(buffer, changes, screen);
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

std::string nameOf(const LongText& text) {
    const char* places[] = {"End", "Middle", "Start", "ShownStart", "KeptStart"};
    return std::to_string(text.size >> 10) + "KiB_" + places[static_cast<int>(text.place)];
}

std::string describeLong(const testing::TestParamInfo<LongText>& info) {
    return nameOf(info.param);
}

void PrintTo(const LongText& text, std::ostream* stream) {
    *stream << nameOf(text);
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
    PlannedTerminal terminal(25, 80);
    terminal.draw(screen);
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
        const std::size_t sentBefore = terminal.sent.size();
        terminal.drawTaking(buffer, changes, screen);
        terminal.settle();
        if (beforeShown) {
            ASSERT_EQ(terminal.sent.size(), sentBefore) << "key " << key;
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
    PlannedTerminal terminal(24, 80);
    std::string screen = editorScreen(buffer, name);
    terminal.draw(screen);
    TextChanges changes;
    noteTextDrawn(changes, buffer);
    terminal.settle();
    for (int step = 0; step < 600; ++step) {
        changeText(buffer, &changes, [&] { buffer.move('L'); });  // to a row far above the window
    }
    terminal.drawTaking(buffer, changes, editorScreen(buffer, name));
    terminal.settle();
    terminal.passTime(600);
    const std::size_t before = terminal.sent.size();
    terminal.goOn();
    const std::size_t piece = terminal.sent.size() - before;
    EXPECT_GT(piece, 0u) << "no resync after the quiet time";
    EXPECT_LT(piece, screen.size() / 2) << "the resync in one piece";
    changeText(buffer, &changes, [&] { buffer.insert('k'); });
    screen = editorScreen(buffer, name);
    terminal.drawTaking(buffer, changes, screen);
    terminal.settle();
    expectAsWhole(terminal.emulator, screen, false, "the key during the resync");
    terminal.settle(1000);
    expectAsWhole(terminal.emulator, screen, true, "after the next pause");
}

// What a terminal that shows updates whole shows: every byte outside an update as it comes, and
// an update only once it has ended, all of it at once.
class HeldUpdates {
  public:
    HeldUpdates(int rows, int columns) : shown(rows, columns, Scrollback::Kept) {}

    void feed(std::string_view bytes) {
        held.append(bytes);
        for (;;) {
            const std::string_view marker =
                inUpdate ? END_SYNCHRONIZED_UPDATE : BEGIN_SYNCHRONIZED_UPDATE;
            const std::size_t at = held.find(marker);
            if (at == std::string::npos) {
                if (!inUpdate) {
                    shown.feed(held);
                    held.clear();
                }
                return;
            }
            shown.feed(std::string_view(held).substr(0, at));
            held.erase(0, at + marker.size());
            updates += inUpdate ? 0 : 1;
            inUpdate = !inUpdate;
        }
    }

    TerminalEmulator shown;
    int updates = 0;

  private:
    std::string held;
    bool inUpdate = false;
};

// A text of 3000 rows with the mark moved far above the window: the window is sent, and the
// scrollback is behind until a resync.
struct ScrollbackBehind {
    const std::string name = "notatki.qzn";
    TextBuffer buffer;
    TextChanges changes;
    std::string screen;

    explicit ScrollbackBehind(PlannedTerminal& terminal) {
        for (int row = 0; row < 3000; ++row) {
            for (const char byte : "wiersz " + std::to_string(row)) {
                buffer.insert(static_cast<unsigned char>(byte));
            }
            buffer.insert(LINE_BREAK);
        }
        terminal.draw(editorScreen(buffer, name));
        noteTextDrawn(changes, buffer);
        terminal.settle();
        for (int step = 0; step < 600; ++step) {
            changeText(buffer, &changes, [&] { buffer.move('L'); });
        }
        screen = editorScreen(buffer, name);
        terminal.drawTaking(buffer, changes, screen);
        terminal.settle();
    }
};

// Where the terminal answers that it shows updates whole, the first screen and each resync are one
// update: the window goes from the right screen to the right screen, piece by piece as the
// terminal reads them, also when a key cuts the resync short and its window ends the update.
TEST(TerminalScreenResync, IsOneUpdateWhereTheTerminalShowsUpdatesWhole) {
    PlannedTerminal terminal(24, 80);
    terminal.answerUpdatesShowWhole(true);
    ScrollbackBehind behind(terminal);
    HeldUpdates seen(24, 80);
    std::size_t fed = 0;
    const auto expectRightWindow = [&](const std::string& where) {
        seen.feed(std::string_view(terminal.sent).substr(fed));
        fed = terminal.sent.size();
        TerminalEmulator whole(24, 80, Scrollback::Kept);
        feedWholeScreen(whole, behind.screen);
        ASSERT_EQ(seen.shown.window(), whole.window()) << where;
    };
    expectRightWindow("before the resync");
    terminal.passTime(600);
    for (int piece = 0; piece < 3; ++piece) {
        const std::size_t before = terminal.sent.size();
        terminal.goOn();
        ASSERT_GT(terminal.sent.size(), before) << "no piece " << piece << " of a resync";
        expectRightWindow("piece " + std::to_string(piece));
    }
    ASSERT_EQ(seen.updates, 2) << "the first screen and the resync, each one update";
    changeText(behind.buffer, &behind.changes, [&] { behind.buffer.insert('k'); });
    behind.screen = editorScreen(behind.buffer, behind.name);
    terminal.drawTaking(behind.buffer, behind.changes, behind.screen);
    terminal.settle();
    expectRightWindow("the key during the resync");
    terminal.settle(1000);
    expectRightWindow("after the next pause");
    expectAsWhole(terminal.emulator, behind.screen, true, "after the next pause");
    EXPECT_EQ(seen.updates, 3);
}

// Where the terminal shows every piece as it comes and took the last resync slowly (at 1 MB/s the
// screen of 3000 rows takes some 40 ms, more than a frame), the resync waits for the longer pause,
// and comes then; where it took it fast, after the quiet time.
TEST(TerminalScreenResync, WaitsForTheLongerPauseWhereTheTerminalShowsEveryPieceSlowly) {
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        PlannedTerminal terminal(24, 80);
        terminal.answerUpdatesShowWhole(false);
        terminal.tookResyncAt(slow ? 1000 : 100000);
        ScrollbackBehind behind(terminal);
        const std::size_t before = terminal.sent.size();
        terminal.settle(1000);
        EXPECT_EQ(terminal.sent.size() == before, slow) << "a resync within a second";
        if (slow) {
            EXPECT_GT(terminal.msUntilDue(), 1000);
            terminal.settle(3500);
        }
        expectAsWhole(terminal.emulator, behind.screen, true, "after the pause");
    }
}

// The rate that a resync is judged by: of the last one that went out whole, from when it began to
// its last piece; one that went out at once tells only that the terminal is fast.
TEST(TerminalScreenResync, IsJudgedByTheRateOfTheLastOne) {
    TerminalPlan plan;
    startTerminalPlan(plan, PlanClock::time_point{});
    DrawnScreens screens;
    startDrawnScreens(screens);
    recordScreenBytes(screens.shown, std::string(100000, 'a'));
    noteResyncTaken(plan, screens, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(plan.bytesPerMs, 1000);
    noteResyncTaken(plan, screens, std::chrono::microseconds(100));
    EXPECT_EQ(plan.bytesPerMs, 0);
}

}  // namespace
