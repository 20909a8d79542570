// The console on a real terminal: the driver program runs in a pseudo-terminal and its screen is
// read through libvterm.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/scratch_directory.h"
#include "harness/terminal_emulator.h"
#include "harness/terminal_session.h"
#include "harness/whole_file.h"
#include "tests/support/named_case.h"
#include "tests/support/run_without_terminal.h"

namespace {

const std::string RULE(80, '-');
const std::string CLEAR = "\x1b[H\x1b[2J\x1b[3J";

std::vector<std::string> driver(std::vector<std::string> commands) {
    commands.insert(commands.begin(), CONSOLE_DRIVER);
    return commands;
}

// A driver run by the shell, which first does `setup` (stty, trap) to what the program inherits.
std::vector<std::string> driverAfter(const std::string& setup, std::vector<std::string> commands) {
    std::string line = setup + "; exec " + std::string(CONSOLE_DRIVER);
    for (const std::string& command : commands) {
        line += " '" + command + "'";
    }
    return {"/bin/sh", "-c", line};
}

SessionOptions ofWidth(int columns) {
    SessionOptions options;
    options.columns = columns;
    return options;
}

class RowsTest : public ::testing::TestWithParam<int> {};

TEST_P(RowsTest, ARuleAndTextLayOutAsTwoRowsWhateverTheWidth) {
    TerminalSession session(driver({"clear", "print:" + RULE + "text", "keys:1"}),
                            ofWidth(GetParam()));
    ASSERT_TRUE(session.waitForText("text")) << session.screenText();
    EXPECT_EQ(session.row(0), RULE);
    EXPECT_EQ(session.row(1), "text");
    // A newline after a full row leaves an empty row, as on the console.
    session.send("x");
    ASSERT_TRUE(session.waitForExit());
}

TEST_P(RowsTest, LongTextBreaksAfterEveryEightiethColumn) {
    const std::string text = std::string(80, 'a') + std::string(80, 'b') + "c";
    TerminalSession session(driver({"clear", "print:" + text, "line", "print:next", "keys:1"}),
                            ofWidth(GetParam()));
    ASSERT_TRUE(session.waitForText("next")) << session.screenText();
    EXPECT_EQ(session.row(0), std::string(80, 'a'));
    EXPECT_EQ(session.row(1), std::string(80, 'b'));
    EXPECT_EQ(session.row(2), "c");
    EXPECT_EQ(session.row(3), "next");
}

INSTANTIATE_TEST_SUITE_P(Widths, RowsTest, ::testing::Values(80, 120));

TEST(ScreenTest, ControlBytesShowAsGlyphsAndDoNothing) {
    TerminalSession session(driver(
        {"clear", "print:top", "line", "print:a\\x1b[2J\\x1b[Hb\\x03\\x00\\x7f\\xba|", "keys:1"}));
    ASSERT_TRUE(session.waitForText("|")) << session.screenText();
    EXPECT_EQ(session.row(0), "top");
    EXPECT_EQ(session.row(1), "a\u2190[2J\u2190[Hb\u2665 \u2302\u2551|");
}

TEST(ScreenTest, ClearingEmptiesTheScreenAndTheScrollback) {
    TerminalSession session(driver({"print:old", "line", "clear", "print:new", "keys:1"}));
    ASSERT_TRUE(session.waitForText("new")) << session.screenText();
    EXPECT_EQ(session.row(0), "new");
    EXPECT_NE(session.output().find("\x1b[H\x1b[2J\x1b[3J"), std::string::npos);
    EXPECT_EQ(session.output().find("old"), std::string::npos) << "a cleared screen is dropped";
}

TEST(ScreenTest, CursorIsHiddenForKeysShownForWordsAndAfterTheEnd) {
    TerminalSession session(driver({"print:k", "keys:1", "print:word?", "words:1"}));
    ASSERT_TRUE(session.waitForText("k")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_FALSE(session.cursorVisible());
    session.send("x");
    ASSERT_TRUE(session.waitForText("word?"));
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_TRUE(session.cursorVisible());
    session.send("y\r");
    ASSERT_TRUE(session.waitForExit());
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_EQ(session.exitCode(), 0);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ScreenTest, ScreensThatKeysAlreadyWaitingWouldReplaceAreNotWritten) {
    TerminalSession session(driver({"redraw:40", "keys:1"}));
    ASSERT_TRUE(session.waitForText("frame 0"));
    ASSERT_TRUE(session.waitForQuiet());
    session.send(std::string(40, 'p'));
    ASSERT_TRUE(session.waitForTextGone("frame 0 ")) << session.screenText();
    ASSERT_TRUE(session.waitForText("frame 40")) << session.screenText();
    EXPECT_LT(occurrences(session.output(), "frame "), 10u);
    EXPECT_EQ(session.row(0).substr(0, 10), "frame 40 x");
}

// Writes to a terminal left non-blocking fail with EAGAIN while it is slow to take them.
TEST(ScreenTest, ANonBlockingTerminalStillGetsTheWholeScreen) {
    SessionOptions options;
    options.nonBlocking = true;
    TerminalSession session(driver({"clear", "bulk:1000000", "print:END", "keys:1"}), options);
    ASSERT_TRUE(session.waitForText("END")) << session.screenText();
    EXPECT_EQ(session.row(24), "END");
    EXPECT_GT(session.row(23).size(), 80u);
}

// A terminal of the test's own, apart from the session's, read as it comes.
class OtherTerminal {
  public:
    OtherTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            path = ptsname(master);
            slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            winsize size{};
            size.ws_row = 25;
            size.ws_col = 80;
            ioctl(master, TIOCSWINSZ, &size);
            fcntl(master, F_SETFL, O_NONBLOCK);
        }
    }
    ~OtherTerminal() {
        close(slave);
        close(master);
    }
    OtherTerminal(const OtherTerminal&) = delete;
    OtherTerminal& operator=(const OtherTerminal&) = delete;

    // True as soon as `text` has come; false after the session's time.
    bool waitForOutput(const std::string& text) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
        while (received.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd readable{master, POLLIN, 0};
            char bytes[4096];
            if (poll(&readable, 1, 10) > 0) {
                const ssize_t count = read(master, bytes, sizeof bytes);
                received.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            }
        }
        return true;
    }

    std::string path;
    std::string received;

  private:
    int master = -1;
    int slave = -1;
};

// Standard output another terminal than the controlling one (nupo > /dev/pts/N): the screen goes
// there, and the keys come from the controlling terminal all the same.
TEST(ScreenTest, AnotherTerminalAsStandardOutputGetsTheScreen) {
    OtherTerminal other;
    ASSERT_FALSE(other.path.empty());
    TerminalSession session(driverAfter("exec >" + other.path, {"clear", "print:tutaj", "keys:1"}));
    ASSERT_TRUE(other.waitForOutput("tutaj")) << other.received;
    session.send("x");
    ASSERT_TRUE(other.waitForOutput("[120]")) << other.received;
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(session.output().find("tutaj"), std::string::npos) << session.output();
}

TEST(ScreenTest, AHugeScreenKeepsItsLastRowsAndStaysBounded) {
    TerminalSession session(driver({"clear", "bulk:6000000", "print:END", "keys:1"}));
    ASSERT_TRUE(session.waitForText("END")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_LT(session.output().size(), 5u << 20);
    // The question whether the terminal shows updates whole, and the clear.
    EXPECT_EQ(session.output().find("\x1b[?2026$p\x1b[H\x1b[2J\x1b[3J"), 0u);
    // 6000000 bytes make 75000 full rows; the last is followed by END.
    EXPECT_EQ(session.row(24), "END");
    EXPECT_GT(session.row(23).size(), 80u);
}

// The row that the driver's rows:N writes as its `row`th.
std::string numberedRow(long row) {
    return "wiersz " + std::to_string(row) + "\n";
}

// Screens one after another, each after a key, as the editor draws them; each must end on the
// terminal as a clear and the whole screen would leave it.
class ScreenAfterScreenTest : public ::testing::Test {
  protected:
    // Sends a key once `shown` stands on the screen.
    void keyAfter(TerminalSession& session, const std::string& shown) {
        ASSERT_TRUE(session.waitForText(shown)) << session.screenText();
        ASSERT_TRUE(session.waitForQuiet());
        session.send("k");
    }
};

// A long screen, then a shorter one that begins with the same bytes for two whole blocks of the
// screen's record, then rows of it changed just before the second block ends.
TEST_F(ScreenAfterScreenTest, AChangeAfterALongerScreenShowsWhereItIs) {
    // The fewest numbered rows that are longer than two blocks and 20 bytes, counted row by row:
    // making every text again took most of a minute under the sanitizers.
    long rows = 0;
    for (std::size_t size = 0; size < (128 << 10) + 20; size += numberedRow(rows).size()) {
        ++rows;
    }
    std::string changed;
    for (long row = rows - 9; row <= rows; ++row) {
        changed += "zmiana " + std::to_string(row) + "\n";
    }
    TerminalSession session(
        driver({"clear", "rows:32000", "wait", "clear", "rows:" + std::to_string(rows), "wait",
                "clear", "rows:" + std::to_string(rows - 10), "print:" + changed, "wait"}));
    keyAfter(session, "wiersz 32000");
    keyAfter(session, "wiersz " + std::to_string(rows));
    ASSERT_TRUE(session.waitForText("zmiana " + std::to_string(rows))) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    for (int row = 14; row < 24; ++row) {
        EXPECT_EQ(session.row(row), "zmiana " + std::to_string(rows - 23 + row));
    }
    EXPECT_EQ(session.row(13), "wiersz " + std::to_string(rows - 10));
}

// Each screen keeps only the last bytes of its record, which is used again for the screen after
// the next.
TEST_F(ScreenAfterScreenTest, ScreensOfMoreThanAMebibyteInARowAreEachShown) {
    const std::string rows = "rows:120000";
    TerminalSession session(
        driver({"clear", rows, "wait", "clear", rows, "print:x", "wait", "clear", rows, "print:xy",
                "wait", "clear", rows, "print:xyz", "wait"}));
    keyAfter(session, "wiersz 120000");
    for (const std::string typed : {"x", "xy", "xyz"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(session.waitForText("wiersz 119999")) << session.screenText();
        keyAfter(session, typed);
        EXPECT_EQ(session.row(23), "wiersz 120000");
    }
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 0);
}

// The window grows while the program is busy with a key: the screen that follows, the last before
// the program ends, is laid out for the new window, whose top rows the terminal had not shown.
TEST_F(ScreenAfterScreenTest, AResizeWhileAKeyIsHandledDrawsTheNextScreenForTheNewWindow) {
    TerminalSession session(driver({"clear", "rows:60", "print:koniec", "wait", "pause:500",
                                    "clear", "rows:60", "print:koniecx"}));
    keyAfter(session, "koniec");
    session.waitForQuiet(100);
    session.resize(30, 100);
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    // The program's end begins a row of its own after the text.
    EXPECT_EQ(session.row(28), "koniecx") << session.screenText();
    for (int row = 0; row < 28; ++row) {
        EXPECT_EQ(session.row(row), "wiersz " + std::to_string(33 + row));
    }
}

// Bytes written after the shown screen that never reached the terminal, dropped by the clear
// before the next screen: the terminal does not show them, whatever the program's record says.
TEST_F(ScreenAfterScreenTest, BytesDroppedByAClearAreNotTakenAsShown) {
    TerminalSession session(driver(
        {"clear", "print:AAA", "wait", "line", "print:BBB", "clear", "print:AAA\nBBBC", "wait"}));
    keyAfter(session, "AAA");
    ASSERT_TRUE(session.waitForText("BBBC")) << session.screenText();
    EXPECT_EQ(session.row(0), "AAA");
}

struct KeyCase : NamedCase {
    std::string typed;
    std::string shown;
};

class KeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysTest, ArriveAsTheirCodes) {
    const auto codes = std::count(GetParam().shown.begin(), GetParam().shown.end(), '[');
    TerminalSession session(driver({"print:ready", "line", "keys:" + std::to_string(codes)}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send(GetParam().typed);
    ASSERT_TRUE(session.waitForText(GetParam().shown)) << session.screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Typed, KeysTest,
    ::testing::Values(
        KeyCase{"Left", "\x1b[D", "[224][75]"},
        KeyCase{"RightInApplicationMode", "\x1bOC", "[224][77]"},
        KeyCase{"CtrlUp", "\x1b[1;5A", "[224][72]"}, KeyCase{"Delete", "\x1b[3~", "[224][83]"},
        KeyCase{"BackspaceAsDelete", "\x7f", "[8]"}, KeyCase{"BackspaceAsCtrlH", "\b", "[8]"},
        KeyCase{"Enter", "\r", "[13]"},
        KeyCase{"ControlKeysWithoutSignals", "\x03\x1a\x13\x11", "[3][26][19][17]"},
        KeyCase{"LiteralNextIsAByte", "\x16", "[22]"}, KeyCase{"PolishLetter", "\u0105", "[165]"},
        KeyCase{"CapitalOAcute", "\u00d3", "[224][224]"},
        KeyCase{"CharacterNotInTheCodePageIsTransliterated",
                "\u20ac"
                "a",
                "[69][85][82][97]"},
        KeyCase{"Paste", "abc", "[97][98][99]"}, KeyCase{"AltAndAKey", "\x1bx", "[27][120]"}),
    CaseName());

std::size_t bellsIn(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

struct TextCase : NamedCase {
    std::string typed;  // ends with 'z', whose code shows that everything before it was read
    std::string shown;
    bool rings;
};

class TypedTextTest : public ::testing::TestWithParam<TextCase> {};

// What arrives as a character is text and never a key: one whose byte is a key (Escape, Backspace,
// Enter) is refused as one that the text cannot keep or that has no equivalent, with the bell.
TEST_P(TypedTextTest, IsTextOrRefusedWithTheBell) {
    TerminalSession session(driver({"print:ready", "line", "keys:64"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send(GetParam().typed);
    ASSERT_TRUE(session.waitForText(GetParam().shown + "[122]")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_EQ(session.row(1), GetParam().shown + "[122]");
    EXPECT_EQ(bellsIn(session.output()) > 0, GetParam().rings);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedTextTest,
    ::testing::Values(TextCase{"NoBreakSpaceIsASpace", "a\u00a0bz", "[97][32][98]", false},
                      TextCase{"ABreveIsRefused", "a\u0103bz", "[97][98]", true},
                      TextCase{"QuotationMarksDashAndEllipsis", "\u201ea\u201d\u2013\u2026z",
                               "[44][44][97][34][45][46][46][46]", false},
                      TextCase{"AnEmojiIsRefused", "a\U0001F600z", "[97]", true},
                      TextCase{"GlyphsOfKeysAreRefused", "\u2190\u25d8\u266aaz", "[97]", true},
                      TextCase{"GlyphsOfOtherControlsAreText", "\u263a\u2665\u221fz", "[1][3][28]",
                               false},
                      TextCase{"ControlKeysStayKeys", "\x1b[D\x7f\rz", "[224][75][8][13]", false}),
    CaseName());

// Each refused character typed on its own rings the bell on its own.
TEST(TypedTextTest, EachRefusedCharacterTypedRingsOnce) {
    TerminalSession session(driver({"print:ready", "line", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    ASSERT_TRUE(session.waitForQuiet());
    const std::string refused[] = {"\U0001F600", "\u0103", "\u2190", "\u4e2d"};
    for (std::size_t typed = 0; typed < std::size(refused); ++typed) {
        session.send(refused[typed]);
        ASSERT_TRUE(session.waitForQuiet());
        EXPECT_EQ(bellsIn(session.output()), typed + 1) << refused[typed];
    }
    session.send("z");
    ASSERT_TRUE(session.waitForText("[122]")) << session.screenText();
}

// At a prompt the keys that edit the answer (Enter, Backspace, Ctrl-C, Ctrl-D, Ctrl-\, Ctrl-Z) are
// refused as glyphs, and the program goes on; Escape's glyph is text there, as Ctrl-[ is.
TEST(TypedTextTest, GlyphsOfTheKeysOfAnAnswerAreRefusedAtAPrompt) {
    TerminalSession session(driver({"print:? ", "words:2", "keys:1"}));
    ASSERT_TRUE(session.waitForText("?"));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("x\u2665\u2666\u221f\u2192\u25d8\u266a\u25d9y\u2190\u00a0\u2026\u0103\r");
    ASSERT_TRUE(session.waitForText("w:2e2e2e")) << session.screenText();
    EXPECT_NE(session.screenText().find("w:78791b"), std::string::npos) << session.screenText();
    EXPECT_GT(bellsIn(session.output()), 0u);
    session.send("k");
    ASSERT_TRUE(session.waitForText("[107]")) << session.screenText();
}

TEST(KeysTest, ALoneEscapeIsEscapeAfterItsWait) {
    TerminalSession session(driver({"print:ready", "keys:1", "print:next", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send("\x1b");
    ASSERT_TRUE(session.waitForText("[27]")) << session.screenText();
    session.send("[D");
    ASSERT_TRUE(session.waitForText("[91]"))
        << "the bytes after a lone Escape are keys of their own";
}

TEST(KeysTest, ASequenceSplitAcrossReadsIsOneKey) {
    TerminalSession session(driver({"print:ready", "keys:2", "print:next", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send("\x1b[");
    session.waitForQuiet(10);
    session.send("1;2D");
    ASSERT_TRUE(session.waitForText("[224][75]")) << session.screenText();
}

struct SplitKeyCase : NamedCase {
    std::string first;  // ends with the start of a key
    std::string rest;
    std::string shown;
};

class SplitKeyTest : public ::testing::TestWithParam<SplitKeyCase> {};

// The rest of the key comes while the program is busy with the key before it, for longer than the
// wait that would end an unfinished key: it is there, unread, when the program comes back.
TEST_P(SplitKeyTest, TheRestThatCameDuringASlowKeyIsReadFirst) {
    TerminalSession session(driver({"print:ready", "line", "keys:1", "pause:200", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send(GetParam().first);
    session.waitForQuiet(50);  // the program is in its pause by now: the screen comes after it
    session.send(GetParam().rest);
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_EQ(session.row(1), "[97]");
    EXPECT_EQ(session.row(2), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Keys, SplitKeyTest,
                         ::testing::Values(SplitKeyCase{{"Left"}, "a\x1b", "[D", "[224]"},
                                           SplitKeyCase{
                                               {"PolishLetter"}, "a\xc4", "\x85", "[165]"}),
                         CaseName());

TEST(TypeAheadTest, EscapeThenAQuickAnswerArriveInOrderAndTheAnswerIsEchoed) {
    TerminalSession session(driver({"print:ready", "keys:1", "print:menu ", "words:2", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send(
        "\x1b"
        "12 ab\rx");
    ASSERT_TRUE(session.waitForText("[120]")) << session.screenText();
    EXPECT_EQ(session.row(0), "ready[27]");
    EXPECT_EQ(session.row(1), "menu 12 ab");
    EXPECT_EQ(session.row(2), "w:3132");
    EXPECT_EQ(session.row(3), "w:6162");
}

TEST(TypeAheadTest, TheRestOfAnAnswerLineFeedsTheNextWordsNotTheKeys) {
    TerminalSession session(driver({"words:1", "keys:1", "words:1", "keys:1"}));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("1 notatki\r");
    ASSERT_TRUE(session.waitForText("w:31"));
    session.send("k");
    ASSERT_TRUE(session.waitForText("w:6e6f7461746b69")) << session.screenText();
    EXPECT_NE(session.screenText().find("[107]"), std::string::npos);
}

// The word begins with Ó, whose byte (224) is also the first of the two codes of a key like Left.
TEST(WordsTest, ATypedWordIsEchoedAndConvertedAndBackspaceEdits) {
    TerminalSession session(driver({"print:? ", "words:1", "keys:1"}));
    ASSERT_TRUE(session.waitForText("?"));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("\u00d3\u017c\u00f3\u0142x\x7fw\r");
    ASSERT_TRUE(session.waitForText("w:e0bea28877")) << session.screenText();
    EXPECT_EQ(session.row(0), "? \u00d3\u017c\u00f3\u0142w");
}

TEST(WordsTest, KeysComeFromTheTerminalWhenStandardInputIsAFile) {
    const ScratchDirectory directory;
    const std::string file = directory / "words";
    writeFile(file, "  first\xa5 second");
    SessionOptions options;
    options.standardInputFile = file;
    TerminalSession session(driver({"words:1", "keys:1", "words:2"}), options);
    ASSERT_TRUE(session.waitForText("w:6669727374a5")) << session.screenText();
    session.send("z");
    ASSERT_TRUE(session.waitForText("ended 0")) << session.screenText();
    EXPECT_NE(session.screenText().find("[122]"), std::string::npos);
    EXPECT_NE(session.screenText().find("w:7365636f6e64"), std::string::npos);
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 3);
}

TEST(WordsTest, BackspaceErasesAcrossTheEndOfAFullRow) {
    TerminalSession session(driver({"print:" + std::string(78, 'p'), "words:1"}));
    ASSERT_TRUE(session.waitForText("ppp"));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("abc");
    ASSERT_TRUE(session.waitForText("c")) << session.screenText();
    session.send("\x7f\x7f\x7f");
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_EQ(session.row(0), std::string(78, 'p')) << session.screenText();
    EXPECT_EQ(session.row(1), "");
    session.send("xyz\r");
    ASSERT_TRUE(session.waitForText("w:78797a")) << session.screenText();
    EXPECT_EQ(session.row(0), std::string(78, 'p') + "xy");
    EXPECT_EQ(session.row(1), "z");
}

struct ErasedAnswerCase : NamedCase {
    int columns;
    int rows;
    // What stands before the prompt, then the number of letters typed and of Backspaces.
    std::string before;
    int typed;
    int erased;
    // The rows of the window as the whole screen leaves them, and its cursor.
    std::vector<std::string> window;
    CursorPosition cursor;
};

class ErasedAnswerTest : public ::testing::TestWithParam<ErasedAnswerCase> {};

// A Backspace in a typed answer leaves the window as the whole screen with the shorter answer
// would: in a window narrower than the screen's rows, in a window that scrolled for the erased
// letter's row, and back to an answer that fills its row exactly (whose cursor then waits past
// the row's end, as after typing it).
TEST_P(ErasedAnswerTest, LeavesTheWindowAsTheWholeScreenWould) {
    const ErasedAnswerCase& test = GetParam();
    SessionOptions options;
    options.columns = test.columns;
    options.rows = test.rows;
    TerminalSession session(
        driver({"clear", "print:" + test.before + "Podaj nazwe pliku: ", "words:1"}), options);
    ASSERT_TRUE(session.waitForText("Podaj")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    std::string letters;
    for (int letter = 0; letter < test.typed; ++letter) {
        letters += static_cast<char>('a' + letter % 26);
    }
    session.send(letters);
    ASSERT_TRUE(session.waitForQuiet());
    session.send(std::string(static_cast<std::size_t>(test.erased), '\x7f'));
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_EQ(session.rows(), test.window) << session.screenText();
    EXPECT_EQ(session.terminal().cursor().row, test.cursor.row);
    EXPECT_EQ(session.terminal().cursor().column, test.cursor.column);
}

const std::string PROMPT = "Podaj nazwe pliku: ";
const std::string LETTERS = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghi";

std::vector<std::string> rowsOf(std::vector<std::string> rows, int count) {
    rows.resize(static_cast<std::size_t>(count));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ErasedAnswerTest,
    ::testing::Values(
        ErasedAnswerCase{{"NarrowerThanTheScreen"},
                         40,
                         10,
                         "",
                         30,
                         1,
                         rowsOf({(PROMPT + LETTERS).substr(0, 40), LETTERS.substr(21, 8)}, 10),
                         {1, 8}},
        ErasedAnswerCase{{"ScrolledForTheErasedRow"},
                         80,
                         5,
                         "l1\\x0al2\\x0al3\\x0al4\\x0al5\\x0al6\\x0a",
                         62,
                         1,
                         {"l3", "l4", "l5", "l6", PROMPT + LETTERS},
                         {4, 79}},
        ErasedAnswerCase{
            {"BackToAFullRow"}, 80, 10, "", 63, 2, rowsOf({PROMPT + LETTERS}, 10), {0, 79}},
        // The erased letter's row scrolled the window by one: it began the window's last row.
        ErasedAnswerCase{{"ScrolledByOneForTheErasedRow"},
                         80,
                         10,
                         "l1\\x0al2\\x0al3\\x0al4\\x0al5\\x0al6\\x0al7\\x0al8\\x0al9\\x0a",
                         62,
                         1,
                         {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", PROMPT + LETTERS},
                         {9, 79}}),
    CaseName());

// The terminal sends no signals while the console keeps it in key mode: at a prompt Ctrl-C still
// ends the program as SIGINT does, unless whoever started it ignores SIGINT.
TEST(WordsTest, CtrlCAtAPromptEndsTheProgramAsSigintDoes) {
    TerminalSession session(driver({"words:1"}));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("ab\x03");
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_EQ(session.exitCode(), 3);
    EXPECT_NE(session.screenText().find("ended 2"), std::string::npos) << session.screenText();
}

TEST(WordsTest, CtrlCAtAPromptIsNothingWhenSigintIsIgnored) {
    TerminalSession session(driverAfter("trap '' INT", {"words:1"}));
    ASSERT_TRUE(session.waitForQuiet());
    session.send(
        "ab\x03"
        "cd\r");
    ASSERT_TRUE(session.waitForText("w:61626364")) << session.screenText();
}

TEST(WordsTest, CtrlDEndsOneAnswerOnly) {
    TerminalSession session(driver({"words:3", "keys:1"}));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("\x04");
    ASSERT_TRUE(session.waitForText("w:none")) << session.screenText();
    session.send("ab\x04");
    ASSERT_TRUE(session.waitForText("w:6162")) << session.screenText();
    session.send("cd\r");
    ASSERT_TRUE(session.waitForText("w:6364")) << session.screenText();
}

// With no terminal at all (a new session, files for input and output) keys are the bytes of
// standard input after the words, but for the line end that ended a word's line, and output is
// the program's bytes exactly.
TEST(NoTerminalTest, KeysAndWordsShareStandardInputAndOutputPassesUnchanged) {
    const ScratchDirectory directory;
    const std::string input = directory / "script";
    const std::string output = directory / "screens";
    writeFile(input, "3\n\x1b[Dab 0");
    EXPECT_EQ(runWithoutTerminal(driver({"words:1", "keys:3", "words:1", "clear",
                                         "print:\\x1b\\xba", "keys:1", "words:1", "keys:1"}),
                                 {input, output, ""}),
              3);
    EXPECT_EQ(readFile(output), "w:33\n[27][91][68]\nw:6162\n\f\x1b\xba[32]\nw:30\nended 0\n");
}

// More than the console holds back at once: what is held goes out, and then the rest, in order.
TEST(NoTerminalTest, AScreenOfMegabytesArrivesWholeInAFile) {
    const ScratchDirectory directory;
    const std::string output = directory / "screens";
    constexpr long BYTES = 5 << 20;
    EXPECT_EQ(runWithoutTerminal(
                  driver({"print:top", "clear", "bulk:" + std::to_string(BYTES), "print:END"}),
                  {"", output, ""}),
              0);
    std::string expected = "top\f";
    for (long at = 0; at < BYTES; ++at) {
        const auto byte = static_cast<char>(at % 255);
        expected.push_back(byte == '\n' ? '\xff' : byte);
    }
    expected += "END";
    const std::string written = readFile(output);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the bytes differ";
}

class ModesTest : public ::testing::TestWithParam<int> {};

TEST_P(ModesTest, TheTerminalIsGivenBackAsItWasFound) {
    const int signal = GetParam();
    TerminalSession session(driver({"print:ready", "keys:1", "words:1", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send("a");
    ASSERT_TRUE(session.waitForText("[97]"));
    ASSERT_TRUE(session.waitForQuiet());
    if (signal == 0) {
        session.send("w\rk");
    } else {
        session.sendSignal(signal);
    }
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modesNow()))
        << describeModes(session.modesAtStart()) << describeModes(session.modesNow());
    EXPECT_TRUE(session.cursorVisible());
    if (signal == SIGSEGV) {
        EXPECT_EQ(session.killedBy(), SIGSEGV);
    } else if (signal != 0) {
        EXPECT_TRUE(session.waitForText("ended " + std::to_string(signal)));
        EXPECT_EQ(session.exitCode(), 3);
    } else {
        EXPECT_EQ(session.exitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ModesTest, ::testing::Values(0, SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& test) { return "signal" + std::to_string(test.param); });

TEST(ModesTest, ACrashGivesTheTerminalBack) {
    TerminalSession session(driver({"print:ready", "keys:1", "crash"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send("a");
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.killedBy(), SIGSEGV);
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modesNow()))
        << describeModes(session.modesAtStart()) << describeModes(session.modesNow());
    EXPECT_TRUE(session.cursorVisible());
}

// The processor time that process `pid` has used so far, in milliseconds.
long cpuMilliseconds(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stol(field);  // user and system time
        }
    }
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// The state letter of process `pid` in /proc: R running, S asleep, ...
char stateOf(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? '?' : stat[nameEnd + 2];
}

// The bytes that process `pid` has read so far, by every read it made.
long bytesRead(pid_t pid) {
    const std::string io = readFile("/proc/" + std::to_string(pid) + "/io");
    const std::size_t field = io.find("rchar: ");
    return field == std::string::npos ? -1 : std::stol(io.substr(field + 7));
}

// Whether process `pid` has a signal sent to it that it has not handled yet.
bool signalPending(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    for (const char* field : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
        const std::size_t at = status.find(field);
        if (at == std::string::npos ||
            status.compare(at + std::strlen(field), 16, std::string(16, '0')) != 0) {
            return true;
        }
    }
    return false;
}

// Whether the session's program, once it has read more than `readBefore` bytes and handled every
// signal sent to it, sleeps (three looks in a row), within the session's time.
bool asleepAfterReading(const TerminalSession& session, long readBefore) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    int looks = 0;
    while (looks < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool done =
            bytesRead(session.processId()) > readBefore && !signalPending(session.processId());
        looks = done && stateOf(session.processId()) == 'S' ? looks + 1 : 0;
    }
    return looks == 3;
}

// The session's terminal opened again by the test, through the program's standard input: stopped
// (as Ctrl-S stops it) it takes no byte from the program until it goes on, so that the program
// surely waits for it; and resized from there, nothing of the program's is read before.
class ProgramsTerminal {
  public:
    explicit ProgramsTerminal(const TerminalSession& session) : program(session.processId()) {}
    ~ProgramsTerminal() {
        goOn();
        close(fd);
    }
    ProgramsTerminal(const ProgramsTerminal&) = delete;
    ProgramsTerminal& operator=(const ProgramsTerminal&) = delete;

    // Opened once the program runs: its standard input is the terminal only from then on.
    bool stop() {
        if (fd < 0) {
            const std::string path = "/proc/" + std::to_string(program) + "/fd/0";
            fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        return tcflow(fd, TCOOFF) == 0;
    }
    bool goOn() { return tcflow(fd, TCOON) == 0; }
    bool resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        return ioctl(fd, TIOCSWINSZ, &size) == 0;
    }

  private:
    pid_t program;
    int fd = -1;
};

// Once the driver's first screen waits for the terminal: the terminal stopped, and `keys` typed
// and read, with the program asleep again.
bool typedWhileStopped(TerminalSession& session, ProgramsTerminal& terminal,
                       const std::string& keys) {
    if (!asleepAfterReading(session, -1) || !terminal.stop()) {
        return false;
    }
    const long readBefore = bytesRead(session.processId());
    session.send(keys);
    return asleepAfterReading(session, readBefore);
}

struct WakeCase : NamedCase {
    int signal;
};

class WaitForTheTerminalTest : public ::testing::TestWithParam<WakeCase> {};

// The echo of an answer's first letter waits for a terminal that takes nothing (stopped, and the
// program sleeps there once it has read the letter): a resize (SIGWINCH, the size as it was) or a
// continue that wakes the wait is no failure of the terminal; the screen is drawn again from a
// clear, and the answer goes on.
TEST_P(WaitForTheTerminalTest, ASignalDrawsTheScreenAgainAndTheAnswerGoesOn) {
    TerminalSession session(driver({"clear", "rows:40000", "print:koniec ", "words:1"}));
    ProgramsTerminal terminal(session);
    ASSERT_TRUE(typedWhileStopped(session, terminal, "o")) << stateOf(session.processId());
    session.sendSignal(GetParam().signal);
    // Handled while the terminal still takes nothing, so that the signal wakes the wait.
    ASSERT_TRUE(asleepAfterReading(session, -1)) << "state " << stateOf(session.processId());
    ASSERT_TRUE(terminal.goOn());
    ASSERT_TRUE(session.waitForText("koniec")) << session.screenText();
    session.send("k\r");
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(occurrences(session.output(), CLEAR), 2u);
    const int last = session.rowCount() - 1;
    EXPECT_EQ(session.row(last - 3), "wiersz 40000") << session.screenText();
    EXPECT_EQ(session.row(last - 2), "koniec ok");
    EXPECT_EQ(session.row(last - 1), "w:6f6b");
}

INSTANTIATE_TEST_SUITE_P(Signals, WaitForTheTerminalTest,
                         ::testing::Values(WakeCase{{"Resize"}, SIGWINCH},
                                           WakeCase{{"Continue"}, SIGCONT}),
                         CaseName());

// A resize while a new screen waits for a stopped terminal to take the one before it: the new
// screen goes out whole, from a clear, laid out for the new window, and not as a window or a
// change against the screen before, which the terminal laid out for the old one.
TEST_F(ScreenAfterScreenTest, AResizeWhileTheTerminalIsSlowSendsTheWaitingScreenWhole) {
    TerminalSession session(driver(
        {"clear", "rows:40000", "print:A", "wait", "clear", "rows:40000", "print:AB", "keys:1"}));
    ProgramsTerminal terminal(session);
    ASSERT_TRUE(typedWhileStopped(session, terminal, "k")) << stateOf(session.processId());
    ASSERT_TRUE(terminal.resize(30, 100));
    ASSERT_TRUE(asleepAfterReading(session, -1)) << "state " << stateOf(session.processId());
    ASSERT_TRUE(terminal.goOn());
    ASSERT_TRUE(session.waitForText("AB")) << session.screenText();
    // The end makes the terminal exact: a screen that went out as less than whole goes again.
    session.send("x");
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_EQ(session.exitCode(), 0);
    const std::string& output = session.output();
    EXPECT_EQ(occurrences(output, CLEAR), 2u);
    const std::size_t lastClear = output.rfind(CLEAR);
    const std::size_t shown = output.find("AB");
    ASSERT_GT(shown, lastClear) << "the new screen went out before its clear";
    TerminalEmulator resized(30, 100);
    resized.feed(output.substr(lastClear, shown + 2 - lastClear));
    EXPECT_EQ(resized.row(28), "wiersz 40000") << resized.windowText();
    EXPECT_EQ(resized.row(29), "AB");
}

// The session's program leads its own orphaned process group, where a stop signal stops
// nothing; what shows is that the terminal was given back (the cursor shown) and taken again,
// and the screen drawn anew, at every stop.
TEST(ModesTest, StoppedAndContinuedTheProgramTakesKeysAgain) {
    TerminalSession session(driver({"print:ready", "keys:1", "keys:1", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    session.send("a");
    ASSERT_TRUE(session.waitForText("[97]"));
    ASSERT_TRUE(session.waitForQuiet());
    const termios keyModes = session.modesNow();
    for (int stop = 1; stop <= 2; ++stop) {
        const std::size_t before = session.output().size();
        session.sendSignal(SIGTSTP);
        ASSERT_TRUE(session.waitForQuiet());  // a SIGCONT would drop a stop signal still pending
        session.sendSignal(SIGCONT);
        ASSERT_TRUE(session.waitForQuiet());
        const std::string sinceTheStop = session.output().substr(before);
        EXPECT_EQ(sinceTheStop.find("\x1b[?25h\x1b[?25l\x1b[?25l\x1b[H\x1b[2J\x1b[3Jready[97]"), 0u)
            << "stop " << stop << ": " << sinceTheStop;
        EXPECT_TRUE(sameModes(keyModes, session.modesNow())) << describeModes(session.modesNow());
    }
    // The wait sleeps: a wake that was not emptied would keep it turning.
    const long cpuBefore = cpuMilliseconds(session.processId());
    ASSERT_TRUE(session.waitForQuiet(500));
    EXPECT_LT(cpuMilliseconds(session.processId()) - cpuBefore, 250);
    session.send("\x1b");
    ASSERT_TRUE(session.waitForText("[27]")) << session.screenText();
    session.send("\x03");
    ASSERT_TRUE(session.waitForText("[3]")) << session.screenText();
    ASSERT_TRUE(session.waitForExit());
}

TEST(ModesTest, ASigtermIgnoredByTheParentStaysIgnored) {
    TerminalSession session(driverAfter("trap '' TERM", {"print:ready", "keys:1"}));
    ASSERT_TRUE(session.waitForText("ready"));
    ASSERT_TRUE(session.waitForQuiet());
    session.sendSignal(SIGTERM);
    ASSERT_FALSE(session.waitForExit(300)) << session.screenText();
    session.send("x");
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(session.row(0), "ready[120]");
}

class FoundModesTest : public ::testing::TestWithParam<const char*> {};

// The console echoes and ends an answer itself, and reads its letters whole, whatever the terminal
// was set to do.
TEST_P(FoundModesTest, StillShowTheTypedAnswerAndEndItWithEnter) {
    TerminalSession session(
        driverAfter(std::string("stty ") + GetParam(), {"print:? ", "words:1"}));
    ASSERT_TRUE(session.waitForText("?"));
    ASSERT_TRUE(session.waitForQuiet());
    session.send("\u017cab\r");
    ASSERT_TRUE(session.waitForText("w:be6162")) << session.screenText();
    EXPECT_EQ(session.row(0), "? \u017cab");
}

// istrip would take the high bit off every byte of a letter's UTF-8.
INSTANTIATE_TEST_SUITE_P(Stty, FoundModesTest,
                         ::testing::Values("-echo", "-icrnl", "-icanon", "istrip"),
                         [](const auto& test) {
                             return std::string(test.param[0] == '-' ? test.param + 1 : test.param);
                         });

}  // namespace
