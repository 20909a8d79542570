// The answer line as both consoles edit it, from keys given by a table, with each console's own
// handling of Ctrl-C, Ctrl-\ and Ctrl-Z: the Linux terminal's signals and the Windows console's
// break and Ctrl-Z.
#include "console/typed_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console_constants.h"
#include "tests/support/named_case.h"

namespace {

// What the keyboard gives and what the console showed, for the function pointers of TypedKeys.
struct Keyboard {
    // Taken from the front; an empty queue stands for a keyboard from which no more keys can come.
    std::deque<KeyCodes> keys;
    std::string shown;
    int bells = 0;
    int puts = 0;
};

// Global because the function pointers in TypedKeys carry no state of their own. Both tests begin
// by assigning a new Keyboard, so that no keys, echo or counts are left over from the case before.
Keyboard keyboard;

// Returns false without touching `key` once the queue is empty, which is how NoKeyCanCome ends its
// input after a single 'a'.
bool nextKey(KeyCodes& key) {
    if (keyboard.keys.empty()) {
        return false;
    }
    key = keyboard.keys.front();
    keyboard.keys.pop_front();
    return true;
}
void ring() {
    ++keyboard.bells;
}
void showCursor(bool) {}
void echo(std::string_view bytes) {
    keyboard.shown.append(bytes);
}
// Takes back one byte, so the two of "^Z" need two calls: BackspaceTakesCtrlZBack goes from "a^Z"
// to "a" before its 'c' is echoed. It must not be called while nothing is shown, since pop_back on
// an empty string is undefined; BackspaceOnNothing depends on that.
void erase() {
    keyboard.shown.pop_back();
}
void put() {
    ++keyboard.puts;
}
AnswerControl asSignals(int code) {
    return code == KEY_CTRL_C ? AnswerControl::ENDS_INPUT : AnswerControl::IGNORED;
}
AnswerControl asWindows(int code) {
    return code == KEY_CTRL_C   ? AnswerControl::ENDS_INPUT
           : code == KEY_CTRL_Z ? AnswerControl::CUTS_AT_ENTER
                                : AnswerControl::TYPED;
}

// Both tables are filled by position, in the order of the members of TypedKeys. The last one is
// the text that Ctrl-Z shows; it is empty here, and asSignals never answers CUTS_AT_ENTER.
const TypedKeys TERMINAL = {nextKey, ring, showCursor, echo, erase, put, asSignals, {}};
const TypedKeys WINDOWS = {nextKey, ring, showCursor, echo, erase, put, asWindows, "^Z"};

KeyCodes code(int value) {
    KeyCodes key;
    key.count = 1;
    key.codes[0] = value;
    return key;
}
KeyCodes text(const char* bytes) {
    KeyCodes key;
    key.text = bytes;
    return key;
}
KeyCodes refused() {
    KeyCodes key;
    key.refused = true;
    return key;
}
KeyCodes arrow() {
    KeyCodes key;
    key.count = 2;
    key.codes[0] = KEY_EXTENDED;
    key.codes[1] = KEY_LEFT;
    return key;
}

struct LineCase : NamedCase {
    const TypedKeys* console;
    std::vector<KeyCodes> keys;
    bool read;
    std::string wordBytes;
    bool cut;
    std::string shown;
    int bells;
};

// A line that is read ends in "\n" unless it was cut. In CtrlZThenEnterCutsOnWindows, 'a' is kept
// and Ctrl-Z shows "^Z"; 'b', the text "x" and Ctrl-D then add nothing and ring no bell, and Enter
// gives "a" with the cut set and "a^Z\n" on the screen.
const LineCase LINE_CASES[] = {
    {"EnterEndsTheLine",
     &TERMINAL,
     {code('a'), code('b'), code(KEY_ENTER)},
     true,
     "ab\n",
     false,
     "ab\n",
     0},
    {"BackspaceErases",
     &TERMINAL,
     {code('a'), code('b'), code(KEY_BACKSPACE), code('c'), code('\n')},
     true,
     "ac\n",
     false,
     "ac\n",
     0},
    {"BackspaceOnNothing",
     &WINDOWS,
     {code(KEY_BACKSPACE), code('a'), code(KEY_ENTER)},
     true,
     "a\n",
     false,
     "a\n",
     0},
    {"CtrlDEndsItAsItStands", &TERMINAL, {code('a'), code(KEY_CTRL_D)}, true, "a", true, "a", 0},
    {"TextIsTyped", &TERMINAL, {text("\xa2"), code(KEY_ENTER)}, true, "\xa2\n", false, "\xa2\n", 0},
    {"RefusedRingsTheBell",
     &TERMINAL,
     {code('a'), refused(), code(KEY_ENTER)},
     true,
     "a\n",
     false,
     "a\n",
     1},
    {"TextThatWouldActAsAKeyRings",
     &WINDOWS,
     {text("\r"), code(KEY_ENTER)},
     true,
     "\n",
     false,
     "\n",
     1},
    {"KeysOfTwoCodesAreDropped",
     &TERMINAL,
     {code('a'), arrow(), code(KEY_ENTER)},
     true,
     "a\n",
     false,
     "a\n",
     0},
    {"SignalKeyIgnoredOnTheTerminal",
     &TERMINAL,
     {code('a'), code(KEY_CTRL_Z), code(KEY_CTRL_BACKSLASH), code(KEY_ENTER)},
     true,
     "a\n",
     false,
     "a\n",
     0},
    {"CtrlCEndsTheInput", &TERMINAL, {code('a'), code(KEY_CTRL_C)}, false, "", false, "a", 0},
    {"CtrlCEndsTheInputOnWindows",
     &WINDOWS,
     {code(KEY_CTRL_Z), code(KEY_CTRL_C)},
     false,
     "",
     false,
     "^Z",
     0},
    {"CtrlBackslashIsTypedOnWindows",
     &WINDOWS,
     {code(KEY_CTRL_BACKSLASH), code(KEY_ENTER)},
     true,
     "\x1c\n",
     false,
     "\x1c\n",
     0},
    {"CtrlZThenEnterCutsOnWindows",
     &WINDOWS,
     {code('a'), code(KEY_CTRL_Z), code('b'), text("x"), code(KEY_CTRL_D), code(KEY_ENTER)},
     true,
     "a",
     true,
     "a^Z\n",
     0},
    {"BackspaceTakesCtrlZBack",
     &WINDOWS,
     {code('a'), code(KEY_CTRL_Z), code(KEY_BACKSPACE), code('c'), code(KEY_ENTER)},
     true,
     "ac\n",
     false,
     "ac\n",
     0},
    {"NoKeyCanCome", &TERMINAL, {code('a')}, false, "", false, "a", 0},
};

class AnswerLine : public testing::TestWithParam<LineCase> {};

TEST_P(AnswerLine, IsEditedAndEchoedAsTheConsoleSays) {
    const LineCase& line = GetParam();
    keyboard = Keyboard{};
    keyboard.keys.assign(line.keys.begin(), line.keys.end());
    PendingInput pending;
    EXPECT_EQ(answerLineFromKeyboard(pending, *line.console), line.read);
    EXPECT_EQ(pending.wordBytes, line.wordBytes);
    EXPECT_EQ(pending.lineCut, line.cut);
    EXPECT_EQ(pending.ended, !line.read);
    EXPECT_EQ(keyboard.shown, line.shown);
    EXPECT_EQ(keyboard.bells, line.bells);
    // A finished line is put on the screen exactly once, and a line lost to the end of the input
    // not at all.
    EXPECT_EQ(keyboard.puts, line.read ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerLine, testing::ValuesIn(LINE_CASES), CaseName());

// A key's codes in turn, a character's text as its codes, and the bell for what gives none; the
// pair of a key stays whole when the input ends between its codes.
TEST(KeyFromKeyboard, GivesCodesInTurnAndRingsForWhatGivesNone) {
    keyboard = Keyboard{};
    keyboard.keys = {arrow(), refused(), text("\xa2\xe0"), code(KEY_ESCAPE)};
    PendingInput pending;
    std::vector<int> codes;
    // Seven reads use up four keys: the arrow gives two codes, the refused key only a bell, the
    // text three because 0xE0 is followed by KEY_EXTENDED_SELF, and Escape one; the seventh finds
    // the queue empty. The second argument is true only for the second read, between the arrow's
    // two codes, and KEY_LEFT must still come.
    for (int read = 0; read < 7; ++read) {
        codes.push_back(readConsoleKey(pending, read == 1, TERMINAL, true, nullptr));
    }
    EXPECT_EQ(codes, (std::vector<int>{KEY_EXTENDED, KEY_LEFT, 0xA2, 0xE0, KEY_EXTENDED_SELF,
                                       KEY_ESCAPE, INPUT_ENDED}));
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_TRUE(pending.ended);
}

}  // namespace
