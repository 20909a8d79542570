// Names as Windows takes them, in plain functions that need no Windows (their tests run on Linux
// too): the file system's UTF-8 to UTF-16 and back, and the names that Windows cannot give a file.
#pragma once

#include <string>

// The UTF-16 form of a UTF-8 name; false, and `wide` untouched, when it is not well-formed UTF-8.
bool utf16NameOf(const std::string& utf8, std::u16string& wide);
// The UTF-8 form of a UTF-16 name. A lone surrogate, which no UTF-8 can spell, becomes the byte
// 0xFF, which is no UTF-8 either: such a name reaches the program as one that it cannot take.
std::string utf8NameOf(const std::u16string& wide);

// Whether every part of the path `utf8` is a name that Windows can open as a file or create:
// none is a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$,
// CONOUT$, also with an extension or spaces before it), none ends in a dot or a space but "." and
// "..", and none holds a control character or one of < > : " | ? *; it does not start with \\.\ or
// \\?\, which name devices. A drive ("C:") may start it, and both / and \ part it.
bool windowsCanUseName(const std::string& utf8);

// Whether an argument is a pattern to expand: it holds * or ?, which no Windows name can hold.
bool isWildcardPattern(const std::u16string& argument);
