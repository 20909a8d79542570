#include "document/cell_array.h"

#include <malloc.h>
#include <sys/mman.h>

#include <climits>
#include <new>

namespace {

static_assert(sizeof(CharCell) == 1, "a document file and print take a cell array as bytes");

// Every insert and erase allocates an array of exactly the new size and frees the old one, so a
// document asks malloc for an equally large block on every key. Arrays of a mebibyte and more come
// from the kept blocks below; this is for the smaller ones, and for a third large array alive
// at once, which the heap takes. Left alone, glibc serves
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

// Arrays this large come from two blocks of pages that the program keeps. Growing arrays on the
// heap need three times the document: the new array does not fit in the hole that the array
// before the last one left, so it goes after the live one. Here each new array goes in the block
// that the array it replaces is not in, and the pages of both stay mapped from key to key, so a
// large document costs twice its size and no page faults. A block is made a little larger than
// asked for, so that typing can go on in it for a while; pages never written are not resident.
constexpr std::size_t LARGE_ARRAY = 1 << 20;

struct Block {
    void* start = nullptr;
    std::size_t capacity = 0;
    bool used = false;
};

Block blocks[2];

void* takeBlock(std::size_t bytes) {
    for (Block& block : blocks) {
        if (!block.used && block.capacity >= bytes) {
            block.used = true;
            return block.start;
        }
    }
    for (Block& block : blocks) {
        if (block.used) {
            continue;
        }
        if (block.start != nullptr) {
            munmap(block.start, block.capacity);
            block = Block{};
        }
        const std::size_t capacity = bytes + bytes / 8;
        void* pages =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            return nullptr;
        }
        block = Block{pages, capacity, true};
        return pages;
    }
    // A third large array at once: the heap has it.
    return ::operator new[](bytes, std::nothrow);
}

}  // namespace

CharCell* allocateCells(std::int32_t count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CharCell);
    // CharCell is an implicit-lifetime type, so the storage holds cells as soon as it exists.
    if (bytes >= LARGE_ARRAY) {
        return static_cast<CharCell*>(takeBlock(bytes));
    }
    return static_cast<CharCell*>(::operator new[](bytes, std::nothrow));
}

void releaseCells(CharCell* cells) {
    for (Block& block : blocks) {
        if (block.used && block.start == cells) {
            block.used = false;
            return;
        }
    }
    ::operator delete[](cells);
}
