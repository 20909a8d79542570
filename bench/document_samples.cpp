/*
 * Builds a prose buffer by setting its fields directly rather than through its editing methods,
 * and picks the directory for the file benchmarks.
 */
#include "bench/document_samples.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "document/cell_array.h"

void fillWithProse(TextBuffer& buffer, std::int64_t size) {
    static const std::string prose =
        "Litwo, ojczyzno moja! ty jestes jak zdrowie; ile cie trzeba cenic, ten tylko sie dowie,"
        "\rkto cie stracil. Dzis pieknosc twa w calej ozdobie widze i opisuje, bo tesknie po tobie."
        "\r";
    // `size` has to fit in 32 bits.
    const auto count = static_cast<std::int32_t>(size);
    OwnedCells cells(allocateCells(count));
    if (!cells) {
        std::abort();
    }
    for (std::size_t index = 0; index < static_cast<std::size_t>(count); ++index) {
        cells[index].setChar(static_cast<unsigned char>(prose[index % prose.size()]));
    }
    buffer.cells = std::move(cells);
    buffer.size = count;
    buffer.cursor = count / 2;
    // The mark overwrites a cell of prose instead of being added, so the size stays exactly
    // `count`.
    buffer.cells.get()[buffer.cursor].setChar(CURSOR_MARK);
}

std::string benchmarkDirectory() {
    if (const char* directory = std::getenv("NUPO_BENCH_DIR")) {
        return directory;
    }
    return std::filesystem::temp_directory_path().string();
}
