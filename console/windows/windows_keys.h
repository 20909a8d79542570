// Turns one input record of the Windows console into the key codes that readKey gives, as
// _getch gives them: an arrow or another key of two codes as KEY_EXTENDED and its second code,
// Escape, Backspace and Enter as 27, 8 and 13, an ASCII character (the controls too) as its byte,
// and a character beyond ASCII as the text that it becomes in a document, in code page 852
// (text_characters.h), which arrives as text and never acts as a key.
//
// Pure: it is given the fields of a KEY_EVENT_RECORD as plain values and does no I/O, so that a
// table can test it on any system. The console reader (windows_input.cpp) feeds it every key
// event that ReadConsoleInputW gives.
#pragma once

#include <cstdint>
#include <string>

#include "console/typed_keys.h"

// The fields of a console key event that decide its codes.
struct ConsoleKeyEvent {
    bool keyDown = true;
    // wVirtualKeyCode: VK_LEFT, VK_ESCAPE, ...
    std::uint16_t virtualKey = 0;
    // uChar.UnicodeChar: one UTF-16 unit, 0 for a key that types no character.
    char16_t character = 0;
    // dwControlKeyState: Shift, Ctrl, Alt, NumLock, ENHANCED_KEY, ...
    std::uint32_t controlKeys = 0;
};

// The key's codes as every console gives them (typed_keys.h); none for an event that is no key (a
// key let go, Shift alone).
using ConsoleKeyCodes = KeyCodes;

// The virtual key codes that the mapping looks at, as the Windows headers define them.
constexpr std::uint16_t VIRTUAL_KEY_BACK = 0x08;
constexpr std::uint16_t VIRTUAL_KEY_TAB = 0x09;
constexpr std::uint16_t VIRTUAL_KEY_CLEAR = 0x0C;
constexpr std::uint16_t VIRTUAL_KEY_RETURN = 0x0D;
constexpr std::uint16_t VIRTUAL_KEY_SHIFT = 0x10;
constexpr std::uint16_t VIRTUAL_KEY_CONTROL = 0x11;
constexpr std::uint16_t VIRTUAL_KEY_MENU = 0x12;
constexpr std::uint16_t VIRTUAL_KEY_ESCAPE = 0x1B;
constexpr std::uint16_t VIRTUAL_KEY_PRIOR = 0x21;
constexpr std::uint16_t VIRTUAL_KEY_NEXT = 0x22;
constexpr std::uint16_t VIRTUAL_KEY_END = 0x23;
constexpr std::uint16_t VIRTUAL_KEY_HOME = 0x24;
constexpr std::uint16_t VIRTUAL_KEY_LEFT = 0x25;
constexpr std::uint16_t VIRTUAL_KEY_UP = 0x26;
constexpr std::uint16_t VIRTUAL_KEY_RIGHT = 0x27;
constexpr std::uint16_t VIRTUAL_KEY_DOWN = 0x28;
constexpr std::uint16_t VIRTUAL_KEY_INSERT = 0x2D;
constexpr std::uint16_t VIRTUAL_KEY_DELETE = 0x2E;
constexpr std::uint16_t VIRTUAL_KEY_F1 = 0x70;
constexpr std::uint16_t VIRTUAL_KEY_F12 = 0x7B;
constexpr std::uint16_t VIRTUAL_KEY_NUMPAD0 = 0x60;
constexpr std::uint16_t VIRTUAL_KEY_NUMPAD9 = 0x69;

// The bits of dwControlKeyState that the mapping looks at.
constexpr std::uint32_t RIGHT_ALT_PRESSED_BIT = 0x0001;
constexpr std::uint32_t LEFT_ALT_PRESSED_BIT = 0x0002;
constexpr std::uint32_t RIGHT_CTRL_PRESSED_BIT = 0x0004;
constexpr std::uint32_t LEFT_CTRL_PRESSED_BIT = 0x0008;
constexpr std::uint32_t ENHANCED_KEY_BIT = 0x0100;

ConsoleKeyCodes keyCodesOf(const ConsoleKeyEvent& event);
