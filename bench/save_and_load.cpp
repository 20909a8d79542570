// save and load against their floors: one write of the same bytes with the same flush to the
// disk, and one read of them into an array.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/document_samples.h"
#include "document/document_file.h"
#include "document/text_buffer.h"

namespace {

std::string documentPath(std::int64_t size) {
    return benchmarkDirectory() + "/nupo-bench-" + std::to_string(size) + ".qzn";
}

std::string floorPath(std::int64_t size) {
    return benchmarkDirectory() + "/nupo-bench-floor-" + std::to_string(size);
}

void require(bool condition, benchmark::State& state, const char* what) {
    if (!condition) {
        state.SkipWithError(what);
    }
}

// The bytes that save writes for a prose document of `size` cells, read back from a saved file.
std::string savedBytes(std::int64_t size) {
    TextBuffer buffer;
    fillWithProse(buffer, size);
    const std::string path = documentPath(size);
    if (!save(buffer, path)) {
        std::abort();
    }
    std::string bytes(std::filesystem::file_size(path), '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    const bool complete =
        read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!complete) {
        std::abort();
    }
    return bytes;
}

void BM_Save(benchmark::State& state) {
    TextBuffer buffer;
    fillWithProse(buffer, state.range(0));
    const std::string path = documentPath(state.range(0));
    for (auto _ : state) {
        require(save(buffer, path), state, "save failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WriteFloor(benchmark::State& state) {
    const std::string bytes = savedBytes(state.range(0));
    const std::string path = floorPath(state.range(0));
    unlink(path.c_str());
    for (auto _ : state) {
        // A new file each time, as save makes one: overwriting would add the truncation's cost.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written =
            write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        require(written && fsync(fd) == 0 && close(fd) == 0, state, "write failed");
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Load(benchmark::State& state) {
    savedBytes(state.range(0));
    const std::string path = documentPath(state.range(0));
    for (auto _ : state) {
        // A new buffer each time, as the editor opens a document into one.
        TextBuffer buffer;
        require(load(buffer, path), state, "load failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ReadFloor(benchmark::State& state) {
    const std::size_t size = savedBytes(state.range(0)).size();
    const std::string path = documentPath(state.range(0));
    // Made once, page-aligned and written through: load's array comes from pages that the
    // document layer keeps mapped, and an array newly allocated here would pay a page fault per
    // page that load does not (glibc maps arrays above 32 MiB afresh on every allocation). Into an
    // array 16 bytes into its page, where glibc puts a mapped one, the kernel's copy from the page
    // cache measured several times slower at 64 MiB.
    constexpr std::size_t PAGE = 4096;
    const std::unique_ptr<char, decltype(&std::free)> bytes(
        static_cast<char*>(std::aligned_alloc(PAGE, (size + PAGE - 1) / PAGE * PAGE)), &std::free);
    if (!bytes) {
        state.SkipWithError("no memory");
        return;
    }
    std::memset(bytes.get(), 0, size);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool complete = read(fd, bytes.get(), size) == static_cast<ssize_t>(size);
        close(fd);
        benchmark::DoNotOptimize(bytes.get());
        require(complete, state, "read failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void fileSizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t size : {MIB, 16 * MIB, 64 * MIB}) {
        benchmark->Arg(size);
    }
    benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Save)->Apply(fileSizes);
BENCHMARK(BM_WriteFloor)->Apply(fileSizes);
BENCHMARK(BM_Load)->Apply(fileSizes);
BENCHMARK(BM_ReadFloor)->Apply(fileSizes);

}  // namespace
