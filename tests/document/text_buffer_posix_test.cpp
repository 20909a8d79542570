// A buffer whose edits cannot get memory, under an address-space limit of POSIX.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "document/cell_array.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"

namespace {

const std::string MARK(1, static_cast<char>(CURSOR_MARK));

#if defined(__SANITIZE_ADDRESS__)
#define NUPO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUPO_ADDRESS_SANITIZER 1
#endif
#endif

// In a child process, so that the address-space limit cannot reach any other test.
TEST(TextBufferDeathTest, ChangesThatCannotGetMemoryLeaveTheBufferAsItWas) {
#ifdef NUPO_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves the address space that this test limits";
#else
    // 32 Mi cells, 33554432, make one copy of the array larger than the room left below.
    constexpr std::int32_t size = 32 << 20;
    auto starvedEdits = [] {
        TextBuffer buffer;
        // Filled before the limit is set, since the limit would also stop this allocation.
        fill(buffer, std::string(size - 1, 'x') + MARK, size - 1);
        const CharCell* const before = buffer.cells.get();

        std::size_t mappedPages = 0;
        // The first number in statm is the process's whole mapped size in pages.
        std::ifstream("/proc/self/statm") >> mappedPages;
        const rlim_t mapped = mappedPages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        // Leaves half of size in bytes, 16 MiB, above what is mapped now, so a new array of about
        // 32 Mi one-byte cells cannot fit.
        const rlimit limit{mapped + size / 2, mapped + size / 2};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            // Its own exit status, so a limit that could not be set is told apart from a changed
            // buffer, which gives 1.
            std::exit(2);
        }
        buffer.insert('a');
        buffer.eraseBeforeCursor();
        const bool unchanged = buffer.cells.get() == before && buffer.size == size &&
                               buffer.cursor == size - 1 &&
                               buffer.cells[size - 1].getChar() == CURSOR_MARK &&
                               buffer.cells[size - 2].getChar() == 'x';
        std::exit(unchanged ? 0 : 1);
    };
    EXPECT_EXIT(starvedEdits(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace

// A snapshot read on another thread keeps its cells as they are, so that the keys go on in the
// other two arrays: once those are prepared, no key waits for fresh pages, and once the snapshot is
// given back and the spare pages with it, the keys go on in the two arrays left. The size is larger
// than any other test's, so that the blocks that they left are too small for it.
TEST(TextBufferTest, KeysBesideAHeldSnapshotNeedNoFreshPagesOncePrepared) {
    constexpr std::int32_t size = 40 << 20;
    TextBuffer buffer;
    fill(buffer, std::string(size - 1, 'x') + MARK, size - 1);
    const auto typeSomeKeys = [&buffer] {
        for (int key = 0; key < 20; ++key) {
            buffer.insert('k');
            buffer.move('L');
            buffer.eraseBeforeCursor();
            buffer.insert('m');
        }
    };
    auto snapshot = std::make_unique<TextBuffer>();
    ASSERT_TRUE(takeSnapshot(buffer, *snapshot));
    prepareSpareCells(size + 64);
    const int before = pagesMapped();
    typeSomeKeys();
    EXPECT_EQ(pagesMapped(), before);
    EXPECT_EQ(snapshot->size, size);

    snapshot.reset();
    releaseSpareCells();
    typeSomeKeys();
    EXPECT_EQ(pagesMapped(), before);
}
