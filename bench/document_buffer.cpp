// insert and eraseBeforeCursor against their floor: a memcpy of the same size between two arrays
// that are allocated once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/document_samples.h"
#include "document/text_buffer.h"

namespace {

// Every so many edits the buffer is made again at its nominal size, outside the timing, so that
// the size stays within 64 cells of the one measured.
constexpr int EDITS_PER_REFILL = 64;

template <typename Edit>
void measureEdit(benchmark::State& state, Edit edit) {
    const std::int64_t size = state.range(0);
    TextBuffer buffer;
    fillWithProse(buffer, size);
    int edits = 0;
    for (auto _ : state) {
        edit(buffer);
        benchmark::DoNotOptimize(buffer.cells.get());
        if (++edits == EDITS_PER_REFILL) {
            state.PauseTiming();
            fillWithProse(buffer, size);
            edits = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Insert(benchmark::State& state) {
    measureEdit(state, [](TextBuffer& buffer) { buffer.insert('x'); });
}

void BM_EraseBeforeCursor(benchmark::State& state) {
    measureEdit(state, [](TextBuffer& buffer) { buffer.eraseBeforeCursor(); });
}

void BM_MemcpyFloor(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::unique_ptr<char[]> source(new char[size]);
    const std::unique_ptr<char[]> destination(new char[size]);
    std::memset(source.get(), 'x', size);
    std::memset(destination.get(), 0, size);
    for (auto _ : state) {
        std::memcpy(destination.get(), source.get(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void bufferSizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t size : {KIB, 64 * KIB, 256 * KIB, MIB, 16 * MIB, 64 * MIB}) {
        benchmark->Arg(size);
    }
}

BENCHMARK(BM_Insert)->Apply(bufferSizes);
BENCHMARK(BM_EraseBeforeCursor)->Apply(bufferSizes);
BENCHMARK(BM_MemcpyFloor)->Apply(bufferSizes);

}  // namespace
