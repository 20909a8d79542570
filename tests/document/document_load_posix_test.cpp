// Loading names that are no document file on POSIX: a folder, a FIFO, a missing file or folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"

namespace {

using namespace std::string_literals;

const std::string MARK(1, static_cast<char>(CURSOR_MARK));

class PosixLoadTest : public testing::Test {
  protected:
    void SetUp() override { openMemoryConsole("ky", ""); }
    void TearDown() override { closeMemoryConsole(); }

    ScratchDirectory directory;
};

TEST_F(PosixLoadTest, NamesThatAreNoFileAreRefusedAsNames) {
    std::filesystem::create_directory(directory / "folder");
    ASSERT_EQ(mkfifo((directory / "fifo").c_str(), 0600), 0);
    // A name with a NUL in it is no name of the file that its part before the NUL names.
    writeFile(directory / "doc", "2 1 x" + MARK);
    const std::vector<std::string> names = {
        directory / "missing.qzn",     directory / "folder", directory / "fifo",        "",
        directory / "missing/doc.qzn", "doc\0.qzn"s,         directory / ("doc\0.qzn"s)};
    for (const std::string& name : names) {
        openMemoryConsole("ky", "");
        TextBuffer buffer;
        fill(buffer, "a" + MARK, 1);
        const CharCell* const cells = buffer.cells.get();
        EXPECT_FALSE(load(buffer, name)) << name;
        EXPECT_EQ(takeMemoryOutput(), "Zla nazwa pliku!\n") << name;
        EXPECT_EQ(readKey(), 'y') << name;
        EXPECT_EQ(buffer.cells.get(), cells);
        EXPECT_EQ(cellsOf(buffer), "a" + MARK);
        EXPECT_EQ(buffer.cursor, 1);
    }
}

}  // namespace
