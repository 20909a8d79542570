// Where every cell array of a buffer comes from and goes back to.
#pragma once

#include <cstdint>
#include <memory>

#include "document/char_cell.h"

// An array of `count` cells (count >= 1) that the caller fills completely before anyone reads
// it; nullptr when the memory cannot be had. Filling a fresh array with spaces first would only
// double the memory traffic of every key, since each change overwrites every cell at once.
CharCell* allocateCells(std::int32_t count);
// Gives back an array from allocateCells; nullptr is allowed.
void releaseCells(CharCell* cells);

struct CellsRelease {
    void operator()(CharCell* cells) const { releaseCells(cells); }
};
// An array that is given back on every path unless its owner hands it on with release().
using OwnedCells = std::unique_ptr<CharCell[], CellsRelease>;
