/*
 * Calls the editor with scripted keys and answers and compares what it writes to the console, byte
 * for byte, with the expected screens. runScripted() takes the editor's keys first, then the
 * answers to the menus, and gives the output as one string, which screensOf() cuts at the form
 * feeds. The tests that pick later screens by index check the count first.
 */
#include "ui/editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_test_support.h"

namespace {

const std::string ESC = "\x1b";
// The arrows and Delete come as two codes, the prefix 0xE0 and a letter, as _getch() gives them on
// Windows; together they count as one key.
const std::string LEFT = "\xe0K";
const std::string RIGHT = "\xe0M";
const std::string UP = "\xe0H";
const std::string DELETE = "\xe0S";
const std::string BACKSPACE = "\b";
const std::string MARK = "\xba";

// The screens that one run drew, split where the console was cleared.
std::vector<std::string> screensOf(const std::string& output) {
    std::vector<std::string> screens;
    std::size_t start = output.find('\f');
    while (start != std::string::npos) {
        const std::size_t next = output.find('\f', start + 1);
        // On the last screen `next` is npos, and substr() clips the huge length to the end of the
        // output. "\fA\fB" gives "\fA" and "\fB"; whatever precedes the first form feed is left
        // out.
        screens.push_back(output.substr(start, next - start));
        start = next;
    }
    return screens;
}

struct KeyCase : NamedCase {
    std::string keys;
    // The editor's screens: one at the start and one after every key, a key of two codes
    // counting once.
    std::size_t turns;
    // The text on the last of them, as the console shows it.
    std::string text;
};

class EditorKeys : public ScratchDirectoryTest, public testing::WithParamInterface<KeyCase> {};

// Each case types its keys, then leaves with Escape, 0 and n: the file menu's screen follows the
// editor's last one.
TEST_P(EditorKeys, DrawTheWholeScreenAfterEveryKey) {
    const KeyCase& key = GetParam();
    const std::string output =
        runScripted(key.keys + ESC, "0 n", [] { runEditor("a.qzn", MODE_NEW); });
    const std::vector<std::string> screens = screensOf(output);
    // One more than the turns, for the file menu that Escape opens. "ab" has 3 turns: the editor's
    // last screen is at 2, the menu at 3. The assertion also keeps both indexes in range.
    ASSERT_EQ(screens.size(), key.turns + 1) << output;
    EXPECT_EQ(screens[key.turns - 1], screen::editor("a.qzn", key.text));
    EXPECT_EQ(screens[key.turns], screen::fileMenu("a.qzn") + screen::QUESTION);
}

// 0xE0 uses up the code after it: with x nothing changes but the screen is still redrawn, and a
// second 0xE0 gives the letter itself, so both cases have 2 turns. The "\0;" strings state their
// length, or they would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    KeyTable, EditorKeys,
    testing::Values(
        KeyCase{"NewDocumentIsTheMarkAlone", "", 1, MARK},
        KeyCase{"LettersGoBeforeTheMark", "ab", 3, "ab" + MARK},
        KeyCase{"LeftThenLetter", "ab" + LEFT + "x", 5, "ax" + MARK + "b"},
        KeyCase{"BackspaceErasesBeforeTheMark", "ab" + LEFT + "x" + BACKSPACE, 6, "a" + MARK + "b"},
        KeyCase{"RightMovesBack", "ab" + LEFT + LEFT + RIGHT, 6, "a" + MARK + "b"},
        KeyCase{"EnterBreaksTheLine", "a\r", 3, "a\n" + MARK},
        KeyCase{"ExtendedEnterBreaksTheLine", "a\xe0\r", 3, "a\n" + MARK},
        KeyCase{"UpAndDeleteAreIgnored", "ab" + LEFT + UP + DELETE, 6, "a" + MARK + "b"},
        KeyCase{"FunctionKeyIsTwoBytesOfText", std::string("\0;", 2), 3,
                std::string("\0;", 2) + MARK},
        KeyCase{"TypedOWithAcuteIsText", "\xe0\xe0", 2, "\xe0" + MARK},
        KeyCase{"PrefixUsesUpTheNextKey", "\xe0x", 2, MARK},
        KeyCase{"BoundsChangeNothing", BACKSPACE + LEFT + RIGHT, 4, MARK}),
    CaseName());

class Editor : public ScratchDirectoryTest {};

TEST_F(Editor, NewDocumentScreenHasTheNameAfter37Spaces) {
    const std::string output = runScripted(ESC, "0 n", [] { runEditor("a.qzn", MODE_NEW); });
    // The dashes need no line ends, as 80 of them fill a row of an 80-column console. The 37
    // spaces centre the name: (80 - 5) / 2, rounded down.
    const std::string expected =
        "\f                              Nupo Information\n" + std::string(160, '-') +
        "                               Nupo Text 0.2\n" + std::string(80, '-') +
        std::string(37, ' ') + "a.qzn\n" + std::string(80, '-') + MARK;
    EXPECT_EQ(output.substr(0, output.find('\f', 1)), expected);
}

TEST_F(Editor, FileMenuAnswerTwoReturnsToTheSameText) {
    const std::string output =
        runScripted("ab" + LEFT + ESC + ESC, "2 0 n", [] { runEditor("a.qzn", MODE_NEW); });
    const std::vector<std::string> screens = screensOf(output);
    // Four editor screens for the start, a, b and Left, then the menu, the editor again after
    // answer 2, and the menu of the second Escape: 7.
    ASSERT_EQ(screens.size(), 7u) << output;
    EXPECT_EQ(screens[4], screen::fileMenu("a.qzn"));
    EXPECT_EQ(screens[5], screen::editor("a.qzn", "a" + MARK + "b"));
}

TEST_F(Editor, OpensTheNamedDocumentWithTheMarkWhereItWas) {
    // Four cells with the mark at index 1; the cell \xc7 shows as a space. The literal is split
    // because the b would otherwise be read as part of the hex escape.
    writeFile("a.qzn",
              "4 1 a\xba\xc7"
              "b");
    const std::string output = runScripted(ESC, "0 n", [] { runEditor("a.qzn", MODE_OPEN); });
    EXPECT_EQ(screensOf(output).at(0), screen::editor("a.qzn", "a" + MARK + " b"));
}

TEST_F(Editor, EveryModeButOpenStartsEmpty) {
    writeFile("a.qzn",
              "4 1 a\xba\xc7"
              "b");
    // The file is there, so only the mode keeps it from being opened.
    const std::string output = runScripted(ESC, "0 n", [] { runEditor("a.qzn", 7); });
    EXPECT_EQ(screensOf(output).at(0), screen::editor("a.qzn", MARK));
}

struct OpenFailure : NamedCase {
    std::string content;  // empty: no file at all
    std::string message;
};

class EditorOpenFailure : public ScratchDirectoryTest,
                          public testing::WithParamInterface<OpenFailure> {};

// The message and its wait belong to the document file; the editor draws nothing after them.
TEST_P(EditorOpenFailure, TellsWaitsForOneKeyAndReturns) {
    if (!GetParam().content.empty()) {
        writeFile("a.qzn", GetParam().content);
    }
    const std::string output = runScripted("k", "", [] { runEditor("a.qzn", MODE_OPEN); });
    EXPECT_EQ(output, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, EditorOpenFailure,
                         testing::Values(OpenFailure{"Missing", "", screen::BAD_NAME},
                                         OpenFailure{"Malformed", "plain text",
                                                     screen::BAD_FORMAT}),
                         CaseName());

}  // namespace
