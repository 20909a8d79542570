#include "document/cell_array.h"

#include <malloc.h>

#include <climits>
#include <new>

namespace {

static_assert(sizeof(CharCell) == 1, "a document file and print take a cell array as bytes");

// Every insert and erase allocates an array of exactly the new size and frees the old one, so a
// large document asks malloc for an equally large block on every key. Left alone, glibc serves
// blocks above its mmap threshold (which it never raises past 32 MiB) with fresh pages from the
// kernel and unmaps them on free, and trims the top of the heap beyond 128 KiB: every key then
// page-faults through the whole array again (some 16,000 faults for 64 MiB), which makes the
// allocate-and-copy several times slower than the copy itself. Keeping every block on the heap
// and never trimming it lets the next array reuse the pages of the one just freed. The price is
// that the memory of the largest document stays with the process until it ends, which suits a
// program that edits one document at a time.
//
// This runs as a static initializer of the library, before main, so that it holds for the
// program, the tests and the benchmarks alike; any object that uses a cell array links this file
// in. Under AddressSanitizer mallopt does nothing, which is harmless.
bool tuneAllocator() {
    const bool heapOnly = mallopt(M_MMAP_MAX, 0) == 1;
    const bool noTrim = mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;
    return heapOnly && noTrim;
}

[[maybe_unused]] const bool allocatorTuned = tuneAllocator();

}  // namespace

CharCell* allocateCells(std::int32_t count) {
    // CharCell is an implicit-lifetime type, so the storage holds cells as soon as it exists.
    return static_cast<CharCell*>(
        ::operator new[](static_cast<std::size_t>(count) * sizeof(CharCell), std::nothrow));
}

void releaseCells(CharCell* cells) {
    ::operator delete[](cells);
}
