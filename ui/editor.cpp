#include "ui/editor.h"

#include <cassert>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "console/console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "ui/file_menu.h"
#include "ui/old_text_notice.h"
#include "ui/program_end.h"
#include "ui/recovered_text.h"
#include "ui/recovery_keeper.h"
#include "ui/recovery_notice.h"
#include "ui/screen_header.h"
#include "ui/text_changes.h"

namespace {

// A text taken in part from the screen before must be the whole text: checked in a debug build.
void checkTextTaken([[maybe_unused]] const TextBuffer& buffer, [[maybe_unused]] bool taken) {
#ifndef NDEBUG
    if (taken) {
        std::ostringstream text;
        print(text, buffer);
        assert(screenTextIs(text.str()));
    }
#endif
}

// After the editor's own screen, the text is taken from that screen, which the console holds, and
// the keys' changes: a key costs its change, not the text after it. Where the console cannot, the
// text before the first cell that changed is taken, and the rest is printed; where the screen goes
// to a file or a pipe every byte is written.
void showEditor(TextBuffer& buffer, TextChanges& changes, const std::string& name,
                bool afterItsOwnScreen) {
    showHeader();
    showFileBanner(name);
    if (afterItsOwnScreen && !changes.tooMany &&
        keepEditedScreen(static_cast<std::uint64_t>(changes.drawnSize), changes.edits.data(),
                         changes.edits.size())) {
        checkTextTaken(buffer, true);
    } else {
        const auto taken = afterItsOwnScreen
                               ? static_cast<std::int32_t>(keepFromLastScreen(
                                     static_cast<std::uint64_t>(changes.unchangedBefore)))
                               : 0;
        printFrom(std::cout, buffer, taken);
        checkTextTaken(buffer, taken > 0);
    }
    noteTextDrawn(changes, buffer);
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

// The recovery copy behind the typing lasts as long as the run, however it ends but by the end of
// the program, which stops it itself (endProgram).
struct KeepingText {
    explicit KeepingText(const std::string& name) { startKeepingText(name); }
    ~KeepingText() { stopKeepingText(); }
    KeepingText(const KeepingText&) = delete;
    KeepingText& operator=(const KeepingText&) = delete;
};

}  // namespace

void runEditor(std::string name, int mode) {
    TextBuffer buffer;
    beginSavesOf(name);
    if (mode == MODE_OPEN) {
        tellOfNewerRecoveryFiles(name);
        const bool loaded = load(buffer, nameForFileSystem(name));
        // The file as read, before the notice waits for a key: a change while it waits is a
        // change on disk that the first save asks about.
        if (loaded) {
            noteTextOnDisk(buffer);
            noteFileOnDisk(buffer, nameForFileSystem(name));
        }
        tellOfOldTexts(name);
        if (!loaded) {
            return;
        }
    }
    const KeepingText keeping(name);
    // Whether the last screen drawn is the editor's own, of this text.
    bool afterItsOwnScreen = false;
    TextChanges changes;
    for (;;) {
        // A key that is already there (a paste, keys typed ahead) would clear this screen before
        // anyone saw it, so it is drawn only for the last of them; each key still changes the
        // text as it comes.
        if (!keyWaiting()) {
            showEditor(buffer, changes, name, afterItsOwnScreen);
            afterItsOwnScreen = true;
        }
        const int key = readKeyOrEnd(buffer, name);
        const std::int32_t sizeBefore = buffer.size;
        const std::int32_t cursorBefore = buffer.cursor;
        if (key == KEY_ESCAPE) {
            afterItsOwnScreen = false;
            if (runFileMenu(buffer, name)) {
                return;
            }
        } else if (key == KEY_BACKSPACE) {
            withdrawText();
            buffer.eraseBeforeCursor();
        } else if (key == KEY_EXTENDED) {
            const int code = readKeyOrEnd(buffer, name);
            withdrawText();
            applyExtendedKey(buffer, code);
        } else {
            withdrawText();
            buffer.insert(static_cast<unsigned char>(key));
        }
        noteKey(changes, buffer, sizeBefore, cursorBefore);
        offerText(buffer, buffer.size != sizeBefore || buffer.cursor != cursorBefore);
    }
}
