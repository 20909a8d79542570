#include "document/cell_array.h"

#include "document/file_system.h"

#include <mutex>
#include <new>

// Outside AddressSanitizer builds these macros do nothing.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace {

static_assert(sizeof(CharCell) == 1, "a document file and print take a cell array as bytes");

// Every insert and erase allocates an array of exactly the new size, copies the text into it and
// frees the old one. Arrays from this size up come from two blocks of pages that the program
// keeps, each new array in the block that the array it replaces is not in, placed so that the
// copy runs at the speed of a plain memcpy:
// - Left to glibc, an array above its mmap threshold gets fresh pages from the kernel and gives
//   them back on free: every key would page-fault through the whole array again (some 16,000
//   faults for 64 MiB). The pages of the two blocks stay mapped from key to key.
// - On the heap a growing array does not fit in the hole that the array before the last one left,
//   so it goes after the live one, and a document costs three times its size; here twice.
// - The edits copy the kept cells a byte up or down. Were both arrays at the same offset in their
//   pages, every load of the copy would stand a byte from a store at the same page offset, which
//   the processor takes for a dependency on that store (4 KiB aliasing); arrays on the heap often
//   stand so, and such a copy measured several times slower than the same copy between arrays
//   half a page apart. The arrays of the two blocks are half a page apart.
// A block is made a little larger than asked for, so that typing can go on in it for a while;
// pages never written are not resident. Below this size an edit costs less than 100 ns either way.
//
// A third block is there for the time that an array is shared with a thread that writes a copy of
// the text to the disk: the array stays as it was until the copy is written, while the editor goes
// on with the other two; it is mapped the first time that happens. Its arrays are a quarter page
// from the others'.
constexpr std::size_t LARGE_ARRAY = 4 * 1024;
constexpr std::size_t BLOCK_COUNT = 3;
constexpr std::size_t START_IN_BLOCK[BLOCK_COUNT] = {0, 2048, 1024};

struct Block {
    unsigned char* pages = nullptr;
    std::size_t mapped = 0;
    std::size_t start = 0;
    // How many hold the block's array: 0 while it is free.
    int holders = 0;

    bool used() const { return holders > 0; }
    unsigned char* array() const { return pages + start; }
    std::size_t capacity() const { return mapped - start; }
};

Block blocks[BLOCK_COUNT] = {{nullptr, 0, START_IN_BLOCK[0], 0},
                             {nullptr, 0, START_IN_BLOCK[1], 0},
                             {nullptr, 0, START_IN_BLOCK[2], 0}};
// The blocks are taken and given back on the editor's thread and, for a shared array, on the
// thread that writes its copy.
std::mutex blocksLock;

Block* blockOf(const CharCell* cells) {
    for (Block& block : blocks) {
        if (block.used() && block.array() == reinterpret_cast<const unsigned char*>(cells)) {
            return &block;
        }
    }
    return nullptr;
}

// Under AddressSanitizer everything of a block but its live array is poisoned, so that a read past
// the end of an array, or of a released one, is caught as it is on the heap.
void* handOut(Block& block, std::size_t bytes) {
    block.holders = 1;
    ASAN_POISON_MEMORY_REGION(block.pages, block.mapped);
    ASAN_UNPOISON_MEMORY_REGION(block.array(), bytes);
    return block.array();
}

std::size_t blockSizeFor(const Block& block, std::size_t bytes) {
    return block.start + bytes + bytes / 8;
}

void* takeBlock(std::size_t bytes) {
    for (Block& block : blocks) {
        if (!block.used() && block.pages != nullptr && block.capacity() >= bytes) {
            return handOut(block, bytes);
        }
    }
    for (Block& block : blocks) {
        if (block.used()) {
            continue;
        }
        if (block.pages != nullptr) {
            ASAN_UNPOISON_MEMORY_REGION(block.pages, block.mapped);
            unmapPages(block.pages, block.mapped);
            block.pages = nullptr;
            block.mapped = 0;
        }
        const std::size_t mapped = blockSizeFor(block, bytes);
        void* pages = mapPages(mapped);
        if (pages == nullptr) {
            return nullptr;
        }
        block.pages = static_cast<unsigned char*>(pages);
        block.mapped = mapped;
        return handOut(block, bytes);
    }
    // One large array more than there are blocks: the heap has it.
    return ::operator new[](bytes, std::nothrow);
}

}  // namespace

CharCell* allocateCells(std::int32_t count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CharCell);
    // CharCell is an implicit-lifetime type, so the storage holds cells as soon as it exists.
    if (bytes >= LARGE_ARRAY) {
        const std::lock_guard<std::mutex> locked(blocksLock);
        return static_cast<CharCell*>(takeBlock(bytes));
    }
    return static_cast<CharCell*>(::operator new[](bytes, std::nothrow));
}

void releaseCells(CharCell* cells) {
    if (cells == nullptr) {
        return;
    }
    {
        const std::lock_guard<std::mutex> locked(blocksLock);
        Block* const block = blockOf(cells);
        if (block != nullptr) {
            if (--block->holders == 0) {
                ASAN_POISON_MEMORY_REGION(block->pages, block->mapped);
            }
            return;
        }
    }
    ::operator delete[](cells);
}

CharCell* shareCells(CharCell* cells) {
    const std::lock_guard<std::mutex> locked(blocksLock);
    Block* const block = blockOf(cells);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->holders;
    return cells;
}

bool cellsShared(const CharCell* cells) {
    const std::lock_guard<std::mutex> locked(blocksLock);
    const Block* const block = blockOf(cells);
    return block != nullptr && block->holders > 1;
}

namespace {

// Fresh pages are the system's until first written: one write to each makes them the program's.
void touchPages(unsigned char* pages, std::size_t bytes) {
    constexpr std::size_t PAGE = 4096;
    for (std::size_t offset = 0; offset < bytes; offset += PAGE) {
        pages[offset] = 0;
    }
}

// A free block too small for `bytes`, or none.
Block* blockTooSmall(std::size_t bytes) {
    for (Block& block : blocks) {
        if (!block.used() && (block.pages == nullptr || block.capacity() < bytes)) {
            return &block;
        }
    }
    return nullptr;
}

}  // namespace

void prepareSpareCells(std::int32_t count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CharCell);
    if (bytes < LARGE_ARRAY) {
        return;
    }
    for (std::size_t attempt = 0; attempt < BLOCK_COUNT; ++attempt) {
        std::size_t mapped = 0;
        {
            const std::lock_guard<std::mutex> locked(blocksLock);
            const Block* const small = blockTooSmall(bytes);
            if (small == nullptr) {
                return;
            }
            mapped = blockSizeFor(*small, bytes);
        }
        auto* const pages = static_cast<unsigned char*>(mapPages(mapped));
        if (pages == nullptr) {
            return;
        }
        touchPages(pages, mapped);
        // The block may have been taken meanwhile: the pages then go to the next one, or back.
        unsigned char* oldPages = pages;
        std::size_t oldMapped = mapped;
        {
            const std::lock_guard<std::mutex> locked(blocksLock);
            Block* const small = blockTooSmall(bytes);
            if (small != nullptr && blockSizeFor(*small, bytes) == mapped) {
                ASAN_UNPOISON_MEMORY_REGION(small->pages, small->mapped);
                oldPages = small->pages;
                oldMapped = small->mapped;
                small->pages = pages;
                small->mapped = mapped;
                ASAN_POISON_MEMORY_REGION(small->pages, small->mapped);
            }
        }
        if (oldPages != nullptr) {
            unmapPages(oldPages, oldMapped);
        }
    }
}

void releaseSpareCells() {
    unsigned char* pages = nullptr;
    std::size_t mapped = 0;
    {
        const std::lock_guard<std::mutex> locked(blocksLock);
        Block* kept = nullptr;
        Block* spare = nullptr;
        for (Block& block : blocks) {
            if (block.used() || block.pages == nullptr) {
                continue;
            }
            if (kept == nullptr || block.capacity() > kept->capacity()) {
                spare = kept;
                kept = &block;
            } else {
                spare = &block;
            }
        }
        if (spare == nullptr) {
            return;
        }
        ASAN_UNPOISON_MEMORY_REGION(spare->pages, spare->mapped);
        pages = spare->pages;
        mapped = spare->mapped;
        spare->pages = nullptr;
        spare->mapped = 0;
    }
    unmapPages(pages, mapped);
}
