// The real program in a pseudo-terminal: after a key the terminal gets only what changed, and the
// whole screen wherever a change could not leave it as a full redraw would.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness/document_writer.h"
#include "harness/terminal_emulator.h"
#include "harness/terminal_session.h"
#include "tests/support/scratch_fixture.h"
#include "ui_test_support.h"

namespace {

const std::string CLEAR = "\x1b[H\x1b[2J\x1b[3J";
const std::string MARK = "\u2551";
constexpr int WINDOW_ROWS = 25;

// `rows` numbered lines.
std::string textOf(int rows) {
    std::string text;
    for (int row = 1; row <= rows; ++row) {
        text += "wiersz " + std::to_string(row) + (row < rows ? "\n" : "");
    }
    return text;
}

// The line of the text of `rows` lines that shows the mark `fromEnd` bytes before its end.
std::string lineWithMark(int rows, std::size_t fromEnd) {
    const std::string text = textOf(rows);
    const std::size_t mark = text.size() - fromEnd;
    const std::size_t start = text.rfind('\n', mark - 1) + 1;
    const std::size_t end = text.find('\n', mark);
    return text.substr(start, mark - start) + MARK + text.substr(mark, end - mark);
}

// What a terminal that keeps its scrollback holds after `bytes`: the scrollback's rows, then the
// window's.
std::vector<std::string> heldRows(const std::string& bytes) {
    TerminalEmulator terminal(WINDOW_ROWS, 80, Scrollback::Kept);
    terminal.feed(bytes);
    std::vector<std::string> held = terminal.scrollback();
    const std::vector<std::string> window = terminal.window();
    held.insert(held.end(), window.begin(), window.end());
    return held;
}

// Where two terminals' rows first differ, for a failure message; empty where they agree.
std::string firstDifference(const std::vector<std::string>& held,
                            const std::vector<std::string>& expected) {
    for (std::size_t row = 0; row < std::max(held.size(), expected.size()); ++row) {
        const std::string one = row < held.size() ? held[row] : "(none)";
        const std::string other = row < expected.size() ? expected[row] : "(none)";
        if (one != other) {
            return "row " + std::to_string(row) + " of " + std::to_string(held.size()) + ": \"" +
                   one + "\", expected \"" + other + "\" of " + std::to_string(expected.size());
        }
    }
    return "";
}

// True once the program has sent a clear after the first `from` bytes of its output, and then
// nothing for a while.
bool clearedAfter(TerminalSession& session, std::size_t from) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    while (session.output().find(CLEAR, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        session.waitForQuiet(10, 100);
    }
    return session.waitForQuiet();
}

std::unique_ptr<TerminalSession> startIn(const std::string& directory, const std::string& shown) {
    SessionOptions options;
    options.workingDirectory = directory;
    options.rows = WINDOW_ROWS;
    auto session = std::make_unique<TerminalSession>(
        std::vector<std::string>{NUPO_PATH, "tekst.qzn"}, options);
    EXPECT_TRUE(session->waitForText(shown)) << session->screenText();
    EXPECT_TRUE(session->waitForQuiet());
    return session;
}

class ScreenUpdate : public ScratchDirectoryTest {
  protected:
    // The program on a document of `rows` lines, its first screen in; what it sends from then on is
    // what `sent` gives.
    std::unique_ptr<TerminalSession> open(int rows) {
        EXPECT_TRUE(writeDocument("tekst.qzn", textOf(rows)));
        SessionOptions options;
        options.workingDirectory = directory.string();
        options.rows = WINDOW_ROWS;
        auto session = std::make_unique<TerminalSession>(
            std::vector<std::string>{NUPO_PATH, "tekst.qzn"}, options);
        EXPECT_TRUE(session->waitForText("wiersz " + std::to_string(rows) + MARK))
            << session->screenText();
        EXPECT_TRUE(session->waitForQuiet());
        seen = session->output().size();
        return session;
    }

    // Sends `keys` and waits until `shown` stands on some row (or, when it is empty, no row shows
    // the mark); then what the program sent for them.
    std::string after(TerminalSession& session, const std::string& keys, const std::string& shown) {
        session.send(keys);
        EXPECT_TRUE(shown.empty() ? session.waitForTextGone(MARK) : session.waitForText(shown))
            << session.screenText();
        EXPECT_TRUE(session.waitForQuiet());
        const std::string sent = session.output().substr(seen);
        seen = session.output().size();
        return sent;
    }

    std::size_t seen = 0;
};

TEST_F(ScreenUpdate, TypingAtTheEndOfATallDocumentSendsTheCursorsMoveAndTheNewCharacters) {
    auto session = open(60);
    // The cursor to the end of the last row, an erase below it, the letter and the mark.
    EXPECT_EQ(after(*session, "x", "wiersz 60x" + MARK), "\x1b[25;10H\x1b[Jx" + MARK);
    EXPECT_EQ(after(*session, "\r", MARK), "\x1b[25;11H\x1b[J\r\n" + MARK);
    EXPECT_EQ(session->row(WINDOW_ROWS - 2), "wiersz 60x");
    EXPECT_EQ(session->row(WINDOW_ROWS - 1), MARK);
}

// About one window's bytes: its rows of 80 columns and the moves between them.
constexpr std::size_t WINDOW_BYTES = 2 * 80 * WINDOW_ROWS;

// Where a change cannot leave the scrollback as the whole screen would, the window comes first,
// about a window's bytes, and once the keys pause the whole screen after a clear, once.
TEST_F(ScreenUpdate, SendsTheWindowFirstAndTheWholeScreenOnceTheKeysPause) {
    auto session = open(60);
    std::string left;
    for (int key = 0; key < 300; ++key) {
        left += "\x1b[D";
    }
    std::string toTheStart;
    std::string toTheEnd;
    for (int key = 0; key < 700; ++key) {
        toTheStart += "\x1b[D";
        toTheEnd += "\x1b[C";
    }
    const struct {
        const char* name;
        std::string keys;
        std::string shown;  // empty: no row shows the mark
        std::string inTheWholeScreen;
        // Whether the window changes: else nothing comes before the whole screen.
        bool windowChanges;
    } cases[] = {
        // The mark leaves a row above the window: that row has scrolled out of it.
        {"a change above the window", left, "", lineWithMark(60, 300), true},
        // Typed in the middle of a document three windows tall, above the window: the window
        // shows the same rows.
        {"typed in the middle", "abc", "", "abc" + MARK, false},
        {"typed at the start", toTheStart + "xyz", "", "xyz" + MARK + "wiersz 1", false},
        {"back to the end", toTheEnd, "wiersz 60" + MARK, "wiersz 60" + MARK, true},
        // Backspace joins the last two lines: the screen loses a row, which cannot come back from
        // the scrollback.
        {"a shorter screen", std::string(10, '\x7f'), "wiersz 59" + MARK, "wiersz 59" + MARK, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        session->send(test.keys);
        ASSERT_TRUE(test.shown.empty() ? session->waitForTextGone(MARK)
                                       : session->waitForText(test.shown))
            << session->screenText();
        ASSERT_TRUE(session->waitForQuiet(1000));
        const std::string sent = session->output().substr(seen);
        seen = session->output().size();
        const std::size_t clear = sent.find(CLEAR);
        ASSERT_NE(clear, std::string::npos) << "no whole screen after the pause";
        EXPECT_EQ(clear > 0, test.windowChanges) << "the window first";
        EXPECT_LT(clear, WINDOW_BYTES);
        EXPECT_EQ(sent.find(CLEAR, clear + 1), std::string::npos) << "one whole screen";
        EXPECT_NE(sent.find(test.inTheWholeScreen, clear), std::string::npos);
    }
    // Stopped and continued: the terminal showed other things meanwhile.
    session->sendSignal(SIGTSTP);
    ASSERT_TRUE(session->waitForQuiet());
    session->sendSignal(SIGCONT);
    ASSERT_TRUE(session->waitForQuiet());
    const std::string sent = session->output().substr(seen);
    seen = session->output().size();
    EXPECT_NE(sent.find(CLEAR), std::string::npos) << "continued";
    EXPECT_EQ(session->row(WINDOW_ROWS - 1), "wiersz 59" + MARK);
}

// The console echoes a typed answer itself, as bytes of the screen that shows the question; the
// screen after an answer is another one, and begins with its own clear. The document is short: a
// change would start in the window.
TEST_F(ScreenUpdate, TheFirstScreenAfterAWordIsDrawnInFull) {
    auto session = open(5);
    session->send("\x1b");
    ASSERT_TRUE(session->waitForText("Witam w MENU pliku"));
    ASSERT_TRUE(session->waitForQuiet());
    const std::string sent = after(*session, "2\r", "wiersz 5" + MARK);
    EXPECT_NE(sent.find(CLEAR), std::string::npos) << sent;
}

// A Backspace that joins two lines in the window of a tall screen whose last line fills its row
// exactly: the window goes first, alone, and it must be the window that the whole screen after
// the pause leaves.
TEST_F(ScreenUpdate, AWindowSentAloneIsTheWindowOfTheWholeScreen) {
    const std::string text = textOf(39) + "\n" + std::string(80, 'z');
    ASSERT_TRUE(writeDocument("tekst.qzn", text, text.find("wiersz 20")));
    auto session = startIn(directory.string(), std::string(80, 'z'));
    seen = session->output().size();
    session->send("\x7f");
    ASSERT_TRUE(clearedAfter(*session, seen)) << "no whole screen after the pause";
    const std::string& output = session->output();
    const std::string window = output.substr(seen, output.find(CLEAR, seen) - seen);
    ASSERT_NE(window, "");
    TerminalEmulator alone(WINDOW_ROWS, 80);
    alone.feed(output.substr(0, seen) + window);
    EXPECT_EQ(alone.window(), session->rows());
    EXPECT_EQ(session->row(4), "wiersz 19" + MARK + "wiersz 20");
}

// A document of 640 KiB less a byte with its header: the whole screen, from a row after a 64 KiB
// boundary, is whole lines of the text, some 576 KiB. Letters typed at the end make it longer than
// a whole screen shows, so that its start moves a block on; once the keys pause (here the longer
// pause: the terminal took the first screen slower than a frame's worth) and the resync has come,
// the terminal holds what the program's own full redraw of that screen leaves (asked for with
// SIGWINCH).
TEST_F(ScreenUpdate, ALongScreenIsItsLastLinesAndAKeyLeavesWhatAFullRedrawWould) {
    constexpr std::size_t SCREEN_SIZE = (640 << 10) - 1;
    const std::size_t headerSize = screen::editor("tekst.qzn", "").size() - 1;  // but the clear
    std::string lines;
    for (int line = 1; headerSize + lines.size() + 200 < SCREEN_SIZE; ++line) {
        lines += "wiersz " + std::to_string(line) + "\n";
    }
    lines += "koniec";
    // The first line as long as makes the screen SCREEN_SIZE bytes, the mark's among them.
    const std::string text =
        std::string(SCREEN_SIZE - headerSize - lines.size() - 2, 'p') + "\n" + lines;
    ASSERT_TRUE(writeDocument("tekst.qzn", text));
    auto session = startIn(directory.string(), "koniec" + MARK);
    const std::vector<std::string> held = heldRows(session->output());
    ASSERT_GT(held.size(), 1000u);
    ASSERT_EQ(held.front().rfind("wiersz ", 0), 0u) << held.front();
    const int first = std::stoi(held.front().substr(7));
    for (std::size_t row = 0; row + 1 < held.size(); ++row) {
        ASSERT_EQ(held[row], "wiersz " + std::to_string(first + static_cast<int>(row)));
    }
    EXPECT_EQ(held.back(), "koniec" + MARK);

    const std::string typed = "abcdefghijklmnop";
    const std::size_t beforeTheKeys = session->output().size();
    session->send(typed);
    ASSERT_TRUE(session->waitForText("koniec" + typed + MARK)) << session->screenText();
    // The rows above the new start can leave the scrollback only with a clear: the resync once
    // the keys pause.
    ASSERT_TRUE(clearedAfter(*session, beforeTheKeys)) << "no whole screen after the pause";
    const std::vector<std::string> afterTheKeys = heldRows(session->output());
    const std::size_t before = session->output().size();
    session->sendSignal(SIGWINCH);
    ASSERT_TRUE(clearedAfter(*session, before)) << "not drawn again";
    const std::vector<std::string> redrawn = heldRows(session->output());
    EXPECT_LT(redrawn.size(), held.size()) << "the whole screen's start did not move";
    EXPECT_EQ(firstDifference(afterTheKeys, redrawn), "");
}

TEST_F(ScreenUpdate, AResizedWindowIsDrawnAgainInFullAtOnce) {
    auto session = open(60);
    session->resize(30, 100);
    ASSERT_TRUE(session->waitForQuiet());
    const std::string sent = session->output().substr(seen);
    seen = session->output().size();
    EXPECT_EQ(sent.find(CLEAR), 0u) << sent.size() << " bytes, no clear";
    EXPECT_EQ(session->row(29), "wiersz 60" + MARK);
    EXPECT_EQ(session->row(0), "wiersz 31");
    // The next key is a change again, in the new window.
    EXPECT_EQ(after(*session, "x", "wiersz 60x" + MARK), "\x1b[30;10H\x1b[Jx" + MARK);
}

}  // namespace
