/*
 * Works out from the size and the mark before and after a key which single edit it made, and
 * gathers these edits until noteTextDrawn starts afresh for the next screen.
 */
#include "ui/text_changes.h"

#include <algorithm>

namespace {

char shownByte(const TextBuffer& buffer, std::int32_t index) {
    const unsigned char byte = buffer.cells.get()[index].getChar();
    return static_cast<char>(byte == LINE_BREAK ? '\n' : byte);
}

}  // namespace

void noteKey(TextChanges& changes, const TextBuffer& buffer, std::int32_t sizeBefore,
             std::int32_t cursorBefore) {
    TextEdit edit;
    if (buffer.size > sizeBefore) {
        edit.kind = TextEdit::INSERTED;
        edit.at = static_cast<std::uint64_t>(cursorBefore);
        edit.bytes[0] = shownByte(buffer, cursorBefore);
    } else if (buffer.size < sizeBefore) {
        edit.kind = TextEdit::ERASED;
        // With the mark at 5 before the key, the cell taken out was 4.
        edit.at = static_cast<std::uint64_t>(cursorBefore - 1);
    } else if (buffer.cursor != cursorBefore) {
        // For a mark that went from 5 to 6, `first` is 5, and the bytes are cells 5 and 6 as they
        // stand after the swap.
        const std::int32_t first = std::min(buffer.cursor, cursorBefore);
        edit.kind = TextEdit::SWAPPED;
        edit.at = static_cast<std::uint64_t>(first);
        edit.bytes[0] = shownByte(buffer, first);
        edit.bytes[1] = shownByte(buffer, first + 1);
    } else {
        return;
    }
    // Lowered before the limit is checked, so it stays right for keys whose edits are no longer
    // kept.
    changes.unchangedBefore = std::min(changes.unchangedBefore, static_cast<std::int32_t>(edit.at));
    if (changes.edits.size() == EDITS_TOLD) {
        changes.tooMany = true;
    } else if (!changes.tooMany) {
        changes.edits.push_back(edit);
    }
}

// The text is on the screen as it is now.
void noteTextDrawn(TextChanges& changes, const TextBuffer& buffer) {
    changes.edits.clear();
    changes.tooMany = false;
    changes.unchangedBefore = buffer.size;
    changes.drawnSize = buffer.size;
}
