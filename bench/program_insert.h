// The buffer's own copy of the text for a key: the insert of one cell into a document of a given
// size, timed in the benchmark's own process, as the least that a key can cost the editor.
#pragma once

#include <cstddef>

// The median of a few inserts into a text of `cells` cells, each after a pause of a millisecond,
// as between keys.
double timeInsert(std::size_t cells);
