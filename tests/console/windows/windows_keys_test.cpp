// The Windows console's key mapping, as a table: the fields of a console key event to the codes
// that readKey gives, or the text that a character becomes.
#include "console/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_constants.h"
#include "tests/support/named_case.h"

namespace {

// In the codes: a byte of typed text, which never acts as a key, and a refused character.
constexpr int TEXT = 0x100;
constexpr int REFUSED = -1;

constexpr int T(int byte) {
    return TEXT + byte;
}

std::vector<int> codesOf(const ConsoleKeyEvent& event) {
    const ConsoleKeyCodes key = keyCodesOf(event);
    std::vector<int> codes(key.codes, key.codes + key.count);
    for (const char byte : key.text) {
        codes.push_back(T(static_cast<unsigned char>(byte)));
    }
    if (key.refused) {
        codes.push_back(REFUSED);
    }
    return codes;
}

constexpr std::uint32_t ENHANCED = ENHANCED_KEY_BIT;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED_BIT;
constexpr std::uint32_t ALT = LEFT_ALT_PRESSED_BIT;
// AltGr, as Windows reports it: the right Alt and the left Ctrl.
constexpr std::uint32_t ALT_GR = RIGHT_ALT_PRESSED_BIT | LEFT_CTRL_PRESSED_BIT;

struct KeyCase : NamedCase {
    ConsoleKeyEvent event;
    std::vector<int> codes;
};

ConsoleKeyEvent down(std::uint16_t virtualKey, char16_t character, std::uint32_t controlKeys = 0) {
    return ConsoleKeyEvent{true, virtualKey, character, controlKeys};
}

ConsoleKeyEvent up(std::uint16_t virtualKey, char16_t character, std::uint32_t controlKeys = 0) {
    return ConsoleKeyEvent{false, virtualKey, character, controlKeys};
}

const KeyCase KEY_CASES[] = {
    // Keys of two codes, from the gray block and from the keypad with Num Lock off alike.
    {"Left", down(VIRTUAL_KEY_LEFT, 0, ENHANCED), {KEY_EXTENDED, KEY_LEFT}},
    {"Right", down(VIRTUAL_KEY_RIGHT, 0, ENHANCED), {KEY_EXTENDED, KEY_RIGHT}},
    {"Up", down(VIRTUAL_KEY_UP, 0, ENHANCED), {KEY_EXTENDED, KEY_UP}},
    {"Down", down(VIRTUAL_KEY_DOWN, 0, ENHANCED), {KEY_EXTENDED, KEY_DOWN}},
    {"Home", down(VIRTUAL_KEY_HOME, 0, ENHANCED), {KEY_EXTENDED, KEY_HOME}},
    {"End", down(VIRTUAL_KEY_END, 0, ENHANCED), {KEY_EXTENDED, KEY_END}},
    {"PageUp", down(VIRTUAL_KEY_PRIOR, 0, ENHANCED), {KEY_EXTENDED, KEY_PAGE_UP}},
    {"PageDown", down(VIRTUAL_KEY_NEXT, 0, ENHANCED), {KEY_EXTENDED, KEY_PAGE_DOWN}},
    {"Insert", down(VIRTUAL_KEY_INSERT, 0, ENHANCED), {KEY_EXTENDED, KEY_INSERT}},
    {"Delete", down(VIRTUAL_KEY_DELETE, 0, ENHANCED), {KEY_EXTENDED, KEY_DELETE}},
    {"KeypadLeft", down(VIRTUAL_KEY_LEFT, 0), {KEY_EXTENDED, KEY_LEFT}},
    {"CtrlLeft", down(VIRTUAL_KEY_LEFT, 0, ENHANCED | CTRL), {KEY_EXTENDED, KEY_LEFT}},
    {"F1", down(VIRTUAL_KEY_F1, 0), {KEY_EXTENDED, 59}},
    {"F10", down(0x79, 0), {KEY_EXTENDED, 68}},
    {"F11", down(0x7A, 0), {KEY_EXTENDED, 133}},
    {"F12", down(VIRTUAL_KEY_F12, 0), {KEY_EXTENDED, 134}},
    // Any other key that types nothing is a key all the same.
    {"Pause", down(0x13, 0), {KEY_EXTENDED, 0}},
    {"PrintScreen", down(0x2C, 0, ENHANCED), {KEY_EXTENDED, 0}},
    // Escape, Backspace and Enter, with or without the character (Wine gives none with Escape).
    {"Escape", down(VIRTUAL_KEY_ESCAPE, 0x1B), {KEY_ESCAPE}},
    {"EscapeWithoutCharacter", down(VIRTUAL_KEY_ESCAPE, 0), {KEY_ESCAPE}},
    {"Backspace", down(VIRTUAL_KEY_BACK, 0x08), {KEY_BACKSPACE}},
    {"BackspaceWithoutCharacter", down(VIRTUAL_KEY_BACK, 0), {KEY_BACKSPACE}},
    {"CtrlBackspace", down(VIRTUAL_KEY_BACK, 0x7F, CTRL), {0x7F}},
    {"Enter", down(VIRTUAL_KEY_RETURN, '\r'), {KEY_ENTER}},
    {"KeypadEnter", down(VIRTUAL_KEY_RETURN, '\r', ENHANCED), {KEY_ENTER}},
    {"CtrlEnter", down(VIRTUAL_KEY_RETURN, '\n', CTRL), {'\n'}},
    // ASCII and the control keys are their bytes: Ctrl-C and Ctrl-Z are typed, not signals.
    {"Letter", down('A', 'a'), {'a'}},
    {"Tab", down(VIRTUAL_KEY_TAB, '\t'), {'\t'}},
    {"CtrlC", down('C', 3, CTRL), {KEY_CTRL_C}},
    {"CtrlD", down('D', 4, CTRL), {KEY_CTRL_D}},
    {"CtrlZ", down('Z', 26, CTRL), {KEY_CTRL_Z}},
    {"CtrlH", down('H', 8, CTRL), {KEY_BACKSPACE}},
    // Characters beyond ASCII are text, in code page 852.
    {"PolishLetter", down('A', u'\u0105', ALT_GR), {T(0xA5)}},
    {"PolishLetterWithoutKey", down(0, u'\u0142'), {T(0x88)}},
    {"CapitalZWithDot", down('Z', u'\u017B', ALT_GR), {T(0xBD)}},
    {"CapitalOAcute", down('O', u'\u00D3', ALT_GR), {T(KEY_EXTENDED)}},
    {"NoBreakSpace", down(0, u'\u00A0'), {T(' ')}},
    {"TheMarkGlyph", down(0, u'\u2551'), {T(0xBA)}},
    {"TheEscapeGlyph", down(0, u'\u2190'), {T(0x1B)}},
    // What a document cannot keep, or has no byte for, is refused.
    {"ABreve", down(0, u'\u0103'), {REFUSED}},
    {"NotInTheCodePage", down(0, u'\u4E2D'), {REFUSED}},
    {"FirstHalfOfASurrogatePair", down(0, u'\xD83D'), {REFUSED}},
    {"SecondHalfOfASurrogatePair", down(0, u'\xDE00'), {}},
    // No key at all.
    {"LetGo", up('A', 'a'), {}},
    {"ShiftAlone", down(0x10, 0), {}},
    {"CtrlAlone", down(0x11, 0, CTRL), {}},
    {"CapsLock", down(0x14, 0), {}},
    {"NothingAtAll", down(0, 0), {}},
    // The keypad's 5 with Num Lock off does nothing.
    {"KeypadClear", down(VIRTUAL_KEY_CLEAR, 0), {}},
    // A dead key gives no character itself: its accent comes with the next key's.
    {"DeadAcute", down(0xDE, 0), {}},
    {"DeadTilde", down(0xC0, 0, ALT_GR), {}},
    {"DeadCedilla", down(0xBF, 0), {}},
    {"DeadKeyOfTheKeyboardsWithOneMore", down(0xE2, 0), {}},
    {"AccentedLetterAfterADeadKey", down('E', u'\u00E9'), {T(0x82)}},
    {"AnOemKeyThatTypes", down(0xBA, ';'), {';'}},
    // Alt and the keypad's digits make a character, which comes when Alt is let go.
    {"AltKeypadDigit", down(0x64, 0, ALT), {}},
    {"AltKeypadDigitWithNumLockOff", down(VIRTUAL_KEY_LEFT, 0, ALT), {}},
    {"AltKeypadDigitsLetGo", up(0x64, 0, ALT), {}},
    {"AltKeypadClearWithNumLockOff", down(VIRTUAL_KEY_CLEAR, 0, ALT), {}},
    {"AltLetGoWithTheCharacter", up(0x12, u'\u0105'), {T(0xA5)}},
    // Alt let go with no character (after Alt-Tab away and back) types nothing.
    {"AltLetGoWithoutACharacter", up(0x12, 0), {}},
    {"AltGrayArrowIsAnArrow", down(VIRTUAL_KEY_LEFT, 0, ALT | ENHANCED), {KEY_EXTENDED, KEY_LEFT}},
};

class WindowsKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(WindowsKeys, GivesTheCodesOfTheKey) {
    EXPECT_EQ(codesOf(GetParam().event), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsKeys, testing::ValuesIn(KEY_CASES), CaseName());

}  // namespace
