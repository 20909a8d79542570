#include "document/cell_code.h"

#include "base/target_clones.h"

// Coding a large document is the part of save and load that is not the kernel's: one pass over
// every byte. Each loop is built for the widest vectors that x86-64 processors offer, AVX-512 and
// AVX2, beside the plain loop.

namespace {

// A fixed inner trip count lets the compiler vectorize the loops even at -O2.
constexpr std::size_t CHUNK = 256;

// The document and the block it is encoded into never overlap; saying so lets the loop be
// vectorized without a run-time check.
NUPO_TARGET_CLONES("arch=x86-64-v4", "avx2", "default")
void encodeLoop(const CharCell* __restrict cells, std::size_t count,
                unsigned char* __restrict out) {
    std::size_t index = 0;
    for (; index + CHUNK <= count; index += CHUNK) {
        for (std::size_t offset = 0; offset < CHUNK; ++offset) {
            out[index + offset] = encodeCell(cells[index + offset].getChar());
        }
    }
    for (; index < count; ++index) {
        out[index] = encodeCell(cells[index].getChar());
    }
}

NUPO_TARGET_CLONES("arch=x86-64-v4", "avx2", "default")
void decodeLoop(CharCell* cells, std::size_t count) {
    std::size_t index = 0;
    for (; index + CHUNK <= count; index += CHUNK) {
        for (std::size_t offset = 0; offset < CHUNK; ++offset) {
            cells[index + offset].setChar(decodeCell(cells[index + offset].getChar()));
        }
    }
    for (; index < count; ++index) {
        cells[index].setChar(decodeCell(cells[index].getChar()));
    }
}

}  // namespace

// The clones stay inside this file: clang 14 names their dispatcher apart from the function, so a
// caller elsewhere would not find it.
void encodeCells(const CharCell* cells, std::size_t count, unsigned char* out) {
    encodeLoop(cells, count, out);
}

void decodeCells(CharCell* cells, std::size_t count) {
    decodeLoop(cells, count);
}
