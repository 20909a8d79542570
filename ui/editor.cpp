#include "ui/editor.h"

#include <cassert>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "console/console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "ui/file_menu.h"
#include "ui/program_end.h"
#include "ui/recovered_text.h"
#include "ui/recovery_notice.h"
#include "ui/screen_header.h"

namespace {

// A text taken in part from the screen before must be the whole text: checked in a debug build.
void checkTextTaken([[maybe_unused]] const TextBuffer& buffer,
                    [[maybe_unused]] std::int32_t taken) {
#ifndef NDEBUG
    if (taken > 0) {
        std::ostringstream text;
        print(text, buffer);
        assert(screenTextIs(text.str()));
    }
#endif
}

// After the editor's own screen, the text before the first cell that changed since is taken from
// that screen, which the console holds, so that a key costs the rows from the change on rather
// than the whole text; where the screen goes to a file or a pipe every byte is written.
void showEditor(TextBuffer& buffer, const std::string& name, bool afterItsOwnScreen) {
    showHeader();
    showFileBanner(name);
    const auto taken = afterItsOwnScreen ? static_cast<std::int32_t>(keepFromLastScreen(
                                               static_cast<std::uint64_t>(buffer.unchangedBefore)))
                                         : 0;
    printFrom(std::cout, buffer, taken);
    checkTextTaken(buffer, taken);
    noteTextDrawn(buffer);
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
    beginSavesOf(name);
    if (mode == MODE_OPEN) {
        tellOfNewerRecoveryFiles(name);
        if (!load(buffer, nameForFileSystem(name))) {
            return;
        }
        noteTextOnDisk(buffer);
    }
    // Whether the last screen drawn is the editor's own, of this text.
    bool afterItsOwnScreen = false;
    for (;;) {
        // A key that is already there (a paste, keys typed ahead) would clear this screen before
        // anyone saw it, so it is drawn only for the last of them; each key still changes the
        // text as it comes.
        if (!keyWaiting()) {
            showEditor(buffer, name, afterItsOwnScreen);
            afterItsOwnScreen = true;
        }
        const int key = readKeyOrEnd(buffer, name);
        if (key == KEY_ESCAPE) {
            afterItsOwnScreen = false;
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
