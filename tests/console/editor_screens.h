// What the screen property tests share: the editor's screen as the program writes it, and random
// edits of a text, as a user makes them.
#pragma once

#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "document/text_buffer.h"
#include "ui/screen_header.h"
#include "ui/text_changes.h"

// The editor's screen for `buffer`, as the program writes it, without the clear's form feed.
inline std::string editorScreen(const TextBuffer& buffer, const std::string& name) {
    std::ostringstream written;
    std::streambuf* const saved = std::cout.rdbuf(written.rdbuf());
    showHeader();
    showFileBanner(name);
    std::cout << buffer;
    std::cout.flush();
    std::cout.rdbuf(saved);
    const std::string screen = written.str();
    return screen.substr(screen.find('\f') + 1);
}

// One key's change of the text, noted in `changes` (when there are any) as the editor notes it.
template <typename Change>
void changeText(TextBuffer& buffer, TextChanges* changes, Change change) {
    const std::int32_t sizeBefore = buffer.size;
    const std::int32_t cursorBefore = buffer.cursor;
    change();
    if (changes != nullptr) {
        noteKey(*changes, buffer, sizeBefore, cursorBefore);
    }
}

// Typing, Enter, Backspace that joins lines, Left and Right far enough to go above the window and
// back, and lines long enough to wrap; each key noted in `changes` when there are any.
inline void pressRandomKey(TextBuffer& buffer, std::minstd_rand& random,
                           TextChanges* changes = nullptr) {
    const auto key = [&](auto change) { changeText(buffer, changes, change); };
    const unsigned choice = static_cast<unsigned>(random()) % 100;
    if (choice < 45) {
        constexpr unsigned char TYPED[] = {'a', 'b', 'x', ' ', '.', 0xA5, 0xDB, 0x1F, 0xB3};
        const unsigned char typed = TYPED[static_cast<unsigned>(random()) % sizeof TYPED];
        key([&] { buffer.insert(typed); });
    } else if (choice < 53) {
        key([&] { buffer.insert(LINE_BREAK); });
    } else if (choice < 70) {
        for (unsigned count = 1 + static_cast<unsigned>(random()) % 3; count > 0; --count) {
            key([&] { buffer.eraseBeforeCursor(); });
        }
    } else if (choice < 80) {
        for (unsigned step = static_cast<unsigned>(random()) % 600; step > 0; --step) {
            key([&] { buffer.move('L'); });
        }
    } else if (choice < 90) {
        for (unsigned step = static_cast<unsigned>(random()) % 600; step > 0; --step) {
            key([&] { buffer.move('P'); });
        }
    } else {
        for (unsigned count = 70 + static_cast<unsigned>(random()) % 120; count > 0; --count) {
            key([&] { buffer.insert('w'); });
        }
    }
}
