// What the keys since the last screen did to the document's text, kept beside the buffer by the
// editor, so that the console can keep the rest of that screen as it stands and a key costs its
// change rather than the text after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/text_edit.h"
#include "document/text_buffer.h"

struct TextChanges {
    // Each key's cells, in the order the keys came; none after more than EDITS_TOLD keys (typed
    // ahead, pasted), which only unchangedBefore tells.
    std::vector<TextEdit> edits;
    bool tooMany = false;
    // Every cell before this one is as the last screen showed it.
    std::int32_t unchangedBefore = 0;
    // How many cells the text had on the last screen.
    std::int32_t drawnSize = 0;
};

constexpr std::size_t EDITS_TOLD = 64;

// Notes what a key did, from the size and the mark's place before it: a cell put in before the
// mark, the one before it taken out, or the mark swapped with a neighbour; nothing when the key
// changed nothing (it could not, or had no use).
void noteKey(TextChanges& changes, const TextBuffer& buffer, std::int32_t sizeBefore,
             std::int32_t cursorBefore);
// The text is on the screen as it is now.
void noteTextDrawn(TextChanges& changes, const TextBuffer& buffer);
