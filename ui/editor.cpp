#include "ui/editor.h"

#include <iostream>

#include "console/console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "ui/file_menu.h"
#include "ui/program_end.h"
#include "ui/screen_header.h"

namespace {

void showEditor(const TextBuffer& buffer, const std::string& name) {
    showHeader();
    showFileBanner(name);
    std::cout << buffer;
}

// The second code of a two-code key. A typed 'O' with an acute accent is code page 852's byte
// 0xE0, the prefix itself, which the console gives as the prefix twice: it is text.
void applyExtendedKey(TextBuffer& buffer, int code) {
    switch (code) {
        case KEY_LEFT:
            buffer.move('L');
            break;
        case KEY_RIGHT:
            buffer.move('P');
            break;
        case KEY_ENTER:
            buffer.insert(LINE_BREAK);
            break;
        case KEY_EXTENDED_SELF:
            buffer.insert(static_cast<unsigned char>(KEY_EXTENDED_SELF));
            break;
        default:
            break;  // Up, Down, Delete and the rest have no use here
    }
}

}  // namespace

void runEditor(std::string name, int mode) {
    TextBuffer buffer;
    if (mode == MODE_OPEN) {
        if (!load(buffer, nameForFileSystem(name))) {
            return;
        }
        noteTextOnDisk(buffer);
    }
    for (;;) {
        // A key that is already there (a paste, keys typed ahead) would clear this screen before
        // anyone saw it, so it is drawn only for the last of them; each key still changes the
        // text as it comes.
        if (!keyWaiting()) {
            showEditor(buffer, name);
        }
        const int key = readKeyOrEnd(buffer, name);
        if (key == KEY_ESCAPE) {
            if (runFileMenu(buffer, name)) {
                return;
            }
        } else if (key == KEY_BACKSPACE) {
            buffer.eraseBeforeCursor();
        } else if (key == KEY_EXTENDED) {
            applyExtendedKey(buffer, readKeyOrEnd(buffer, name));
        } else {
            buffer.insert(static_cast<unsigned char>(key));
        }
    }
}
