#include "console/windows/windows_keys.h"

#include <string>
#include <utility>

#include "base/utf8.h"
#include "console/console_constants.h"
#include "console/text_characters.h"

namespace {

struct TwoCodeKey {
    std::uint16_t virtualKey;
    int secondCode;
};

// The keys that give KEY_EXTENDED and a second code, with the codes that _getch gives them after
// its prefix. The function keys too: _getch gives them after a 0, which the editor would take as
// text, so they come after KEY_EXTENDED here as they do from a terminal.
constexpr TwoCodeKey TWO_CODE_KEYS[] = {
    {VIRTUAL_KEY_LEFT, KEY_LEFT},
    {VIRTUAL_KEY_RIGHT, KEY_RIGHT},
    {VIRTUAL_KEY_UP, KEY_UP},
    {VIRTUAL_KEY_DOWN, KEY_DOWN},
    {VIRTUAL_KEY_HOME, KEY_HOME},
    {VIRTUAL_KEY_END, KEY_END},
    {VIRTUAL_KEY_PRIOR, KEY_PAGE_UP},
    {VIRTUAL_KEY_NEXT, KEY_PAGE_DOWN},
    {VIRTUAL_KEY_INSERT, KEY_INSERT},
    {VIRTUAL_KEY_DELETE, KEY_DELETE},
    {0x70, 59},
    {0x71, 60},
    {0x72, 61},
    {0x73, 62},
    {0x74, 63},
    {0x75, 64},
    {0x76, 65},
    {0x77, 66},
    {0x78, 67},
    {0x79, 68},
    {0x7A, 133},
    {0x7B, 134},
};

// Keys that never stand for a key of their own: the modifiers and the locks, the Windows keys.
constexpr std::uint16_t SILENT_KEYS[] = {
    VIRTUAL_KEY_SHIFT,
    VIRTUAL_KEY_CONTROL,
    VIRTUAL_KEY_MENU,
    0x14 /* Caps Lock */,
    0x90 /* Num Lock */,
    0x91 /* Scroll Lock */,
    0x5B,
    0x5C /* Windows */,
    0x5D /* menu */,
    0xA0,
    0xA1,
    0xA2,
    0xA3,
    0xA4,
    0xA5 /* left and right Shift, Ctrl, Alt */,
};

ConsoleKeyCodes noKey() {
    return ConsoleKeyCodes{};
}

ConsoleKeyCodes oneCode(int code) {
    ConsoleKeyCodes key;
    key.count = 1;
    key.codes[0] = code;
    return key;
}

ConsoleKeyCodes twoCodes(int second) {
    ConsoleKeyCodes key = oneCode(KEY_EXTENDED);
    key.count = 2;
    key.codes[1] = second;
    return key;
}

ConsoleKeyCodes refusedCharacter() {
    ConsoleKeyCodes key;
    key.refused = true;
    return key;
}

ConsoleKeyCodes text(std::string bytes) {
    ConsoleKeyCodes key;
    key.text = std::move(bytes);
    return key;
}

// The digits (or, with Num Lock off, the arrows and the rest) of the numeric keypad that make a
// character while Alt is held: the character comes when Alt is let go, the digits are no keys.
// AltGr is Ctrl and Alt together, and the gray arrows are enhanced keys: neither is such a digit.
bool isAltKeypadDigit(const ConsoleKeyEvent& event) {
    const bool alt = (event.controlKeys & (LEFT_ALT_PRESSED_BIT | RIGHT_ALT_PRESSED_BIT)) != 0;
    const bool ctrl = (event.controlKeys & (LEFT_CTRL_PRESSED_BIT | RIGHT_CTRL_PRESSED_BIT)) != 0;
    const bool keypad = (event.controlKeys & ENHANCED_KEY_BIT) == 0;
    const bool digit =
        (event.virtualKey >= VIRTUAL_KEY_NUMPAD0 && event.virtualKey <= VIRTUAL_KEY_NUMPAD9) ||
        (event.virtualKey >= VIRTUAL_KEY_PRIOR && event.virtualKey <= VIRTUAL_KEY_DOWN) ||
        event.virtualKey == VIRTUAL_KEY_INSERT || event.virtualKey == VIRTUAL_KEY_DELETE;
    return alt && !ctrl && keypad && digit && event.character == 0;
}

bool isSilent(std::uint16_t virtualKey) {
    for (const std::uint16_t silent : SILENT_KEYS) {
        if (virtualKey == silent) {
            return true;
        }
    }
    return false;
}

// The keys of punctuation and accents (the OEM keys) give no character only as dead keys, whose
// accent comes with the next key's character; and the keypad's 5 with Num Lock off (VK_CLEAR)
// does nothing anywhere. Neither is a key of its own, so neither ends a wait for a key.
bool typesNothingYet(std::uint16_t virtualKey) {
    return virtualKey == VIRTUAL_KEY_CLEAR || (virtualKey >= 0xBA && virtualKey <= 0xC0) ||
           (virtualKey >= 0xDB && virtualKey <= 0xDF) || virtualKey == 0xE2;
}

// The UTF-8 of one UTF-16 unit that is no surrogate.
std::string utf8Of(char16_t unit) {
    std::string utf8;
    appendUtf8(unit, utf8);
    return utf8;
}

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

ConsoleKeyCodes characterKey(char16_t character) {
    // The controls (Ctrl-C, Ctrl-Z, a Ctrl-Backspace's 127, ...) are the bytes themselves.
    if (character < 0x80) {
        return oneCode(character);
    }
    // A character beyond the first plane comes as two halves, and code page 852 has none of
    // them: the first half is refused, the second is silent.
    if (isSurrogate(character)) {
        return character < 0xDC00 ? refusedCharacter() : noKey();
    }
    std::string bytes = documentBytesOf(utf8Of(character));
    return bytes.empty() ? refusedCharacter() : text(std::move(bytes));
}

}  // namespace

ConsoleKeyCodes keyCodesOf(const ConsoleKeyEvent& event) {
    // A character made on the numeric keypad with Alt held comes when Alt is let go.
    if (!event.keyDown) {
        return event.virtualKey == VIRTUAL_KEY_MENU && event.character != 0
                   ? characterKey(event.character)
                   : noKey();
    }
    // Escape, Backspace and Enter whatever character the console gives with them (Wine's gives
    // none with Escape).
    switch (event.virtualKey) {
        case VIRTUAL_KEY_ESCAPE:
            return oneCode(KEY_ESCAPE);
        case VIRTUAL_KEY_BACK:
            return event.character == 0x7F ? oneCode(0x7F) : oneCode(KEY_BACKSPACE);
        case VIRTUAL_KEY_RETURN:
            return event.character == '\n' ? oneCode('\n') : oneCode(KEY_ENTER);
        default:
            break;
    }
    if (event.character != 0) {
        return characterKey(event.character);
    }
    if (isAltKeypadDigit(event)) {
        return noKey();
    }
    for (const TwoCodeKey& key : TWO_CODE_KEYS) {
        if (event.virtualKey == key.virtualKey) {
            return twoCodes(key.secondCode);
        }
    }
    // Any other key that types nothing still counts as a key (for a wait after a message), as
    // an unknown sequence from a terminal does.
    if (event.virtualKey == 0 || isSilent(event.virtualKey) || typesNothingYet(event.virtualKey)) {
        return noKey();
    }
    return twoCodes(0);
}
