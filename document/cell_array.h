// Where every cell array of a buffer comes from and goes back to.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "document/char_cell.h"

// An array of `count` cells (count >= 1) that the caller fills completely before anyone reads
// it; nullptr when the memory cannot be had. Filling a fresh array with spaces first would only
// double the memory traffic of every key, since each change overwrites every cell at once.
CharCell* allocateCells(std::int32_t count);
// Gives back an array from allocateCells, or one holder's part of a shared one; nullptr is
// allowed. Safe from any thread.
void releaseCells(CharCell* cells);
// Another holder of a large array, which may then be read on another thread while it holds it:
// `cells` itself, to be given back with releaseCells as well; nullptr for an array that is not
// shared so, which the caller copies instead (a small one costs less to copy than to share).
CharCell* shareCells(CharCell* cells);
// Makes sure that, while another thread holds one large array of about `count` cells, the editor
// has the two that its keys go between without new pages: their pages are made and touched here,
// on the calling thread, rather than in a key. Safe from any thread.
void prepareSpareCells(std::int32_t count);
// Gives back what prepareSpareCells made once no other thread holds an array: of the blocks that
// no array holds, the one that the next change would not take. Safe from any thread.
void releaseSpareCells();
// Whether `cells` has another holder, so that writing to it would change what that holder reads.
bool cellsShared(const CharCell* cells);

// Copies `count` cells as the one memcpy they are: the standard algorithms copy a cell at a time,
// since CharCell's default constructor is not trivial.
inline void copyCells(CharCell* destination, const CharCell* source, std::int32_t count) {
    static_assert(std::is_trivially_copyable_v<CharCell>);
    std::memcpy(destination, source, static_cast<std::size_t>(count));
}

struct CellsRelease {
    void operator()(CharCell* cells) const { releaseCells(cells); }
};
// An array that is given back on every path unless its owner hands it on with release().
using OwnedCells = std::unique_ptr<CharCell[], CellsRelease>;
