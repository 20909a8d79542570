/*
 * Checks the document file format from both sides: the exact bytes that save writes, the cells and
 * cursor that load rebuilds, and the files that load refuses. A file is the cell count, the cursor
 * and the cells, one byte each, with spaces and line breaks written as codes of their own. The
 * tests run against an in-memory console holding two keys, so the message of a failed load and the
 * number of keys it took can be read back afterwards. For refused files a probe also tells how
 * large a cell array load asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"

namespace {

using namespace std::string_literals;

// Has to stay above EXAMPLES, which is built from it: objects at namespace scope in one file are
// initialized in the order of their definitions.
const std::string MARK(1, static_cast<char>(CURSOR_MARK));

// The same document as cells in memory and as bytes on disk. In the second example the text a,
// space, b, line break, c and the mark make six cells with the mark at index 5, so the file starts
// with 6 5; the space is then written as C7 and the line break as FF.
struct Example {
    std::string cells;
    std::int32_t cursor;
    std::string file;
};

// Documents and their exact files, read both ways: save gives the file, load gives the document.
const std::vector<Example> EXAMPLES = {
    {MARK, 0, "1 0 " + MARK},
    {"a b\rc" + MARK, 5,
     "6 5 a\xC7"
     "b\xFF"
     "c" +
         MARK},
    {"abcdefghi" + MARK, 9, "10 9 abcdefghi" + MARK},
    {"a" + MARK + " b", 1,
     "4 1 a" + MARK +
         "\xC7"
         "b"},
    {"7" + MARK, 1, "2 1 7" + MARK},
    // Whitespace that save writes unchanged comes back because the cell count matches exactly.
    {"\t\n\x0B\x0C" + MARK + "x", 4, "6 4 \t\n\x0B\x0C" + MARK + "x"},
};

class DocumentFileTest : public testing::Test {
  protected:
    // Two different keys tell how many were taken: the next readKey gives k if load took none and
    // y if it took exactly one.
    void SetUp() override { openMemoryConsole("ky", ""); }
    void TearDown() override { closeMemoryConsole(); }

    ScratchDirectory directory;
};

TEST_F(DocumentFileTest, SaveWritesExactlyTheDocumentsBytesOverALongerFile) {
    for (const Example& example : EXAMPLES) {
        const std::string name = directory / "doc.qzn";
        // Longer than the file of any example, so bytes of the old content would show at the end
        // if save did not cut the file to its new length.
        writeFile(name, std::string(100, 'z'));
        TextBuffer buffer;
        fill(buffer, example.cells, example.cursor);
        EXPECT_TRUE(save(buffer, name));
        EXPECT_EQ(readFile(name), example.file);
        // No temporary file may stay behind in the folder after a save.
        EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
    }
}

TEST_F(DocumentFileTest, LoadReadsExactlyTheDocumentsCells) {
    for (const Example& example : EXAMPLES) {
        const std::string name = directory / "doc.qzn";
        writeFile(name, example.file);
        TextBuffer buffer;
        EXPECT_TRUE(load(buffer, name));
        EXPECT_EQ(cellsOf(buffer), example.cells);
        EXPECT_EQ(buffer.cursor, example.cursor);
        EXPECT_EQ(buffer.getSize(), static_cast<std::int32_t>(example.cells.size()));
    }
    EXPECT_EQ(takeMemoryOutput(), "");
    EXPECT_EQ(readKey(), 'k') << "a good load waits for no key";
}

// Every byte as text, the mark in the middle: all come back except the two codes.
TEST_F(DocumentFileTest, EveryByteSurvivesARoundTripButTheTwoCodes) {
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        text.push_back(static_cast<char>(byte));
    }
    std::string expected = text;
    // Each byte stands at the index equal to its value, so this is the place of the space code
    // itself. Such a byte in the text is saved unchanged, and load cannot tell it from a coded
    // space.
    expected[SPACE_CODE] = ' ';
    expected[LINE_BREAK_CODE] = static_cast<char>(LINE_BREAK);

    TextBuffer saved;
    fill(saved, text.substr(0, 100) + MARK + text.substr(100), 100);
    const std::string name = directory / "bytes";
    ASSERT_TRUE(save(saved, name));
    // The header is 8 bytes long and each of the 257 cells takes one byte, 265 in all.
    EXPECT_EQ(readFile(name).size(), "257 100 "s.size() + 257);

    TextBuffer loaded;
    ASSERT_TRUE(load(loaded, name));
    EXPECT_EQ(cellsOf(loaded), expected.substr(0, 100) + MARK + expected.substr(100));
    EXPECT_EQ(loaded.cursor, 100);
}

// Larger than the blocks that save writes and load reads in, so that cells cross their edges.
TEST_F(DocumentFileTest, LargeDocumentSurvivesARoundTrip) {
    std::string cells;
    unsigned state = 12345;
    for (int index = 0; index < 3 * 1024 * 1024 + 17; ++index) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same document
        // on every run. The index below uses the higher bits because the low bits of such a
        // generator repeat after a short period.
        state = state * 1103515245 + 12345;
        cells.push_back(static_cast<char>(" \rabc\t\xBA\x00"[(state >> 16) % 8]));
    }
    const std::int32_t cursor = 1'500'000;
    // Replaces a cell instead of inserting one, so the document keeps its size.
    cells[cursor] = static_cast<char>(CURSOR_MARK);
    TextBuffer saved;
    fill(saved, cells, cursor);
    const std::string name = directory / "large";
    ASSERT_TRUE(save(saved, name));
    TextBuffer loaded;
    ASSERT_TRUE(load(loaded, name));
    EXPECT_EQ(loaded.cursor, cursor);
    // Compared inside EXPECT_TRUE so that a failure does not print three million cells.
    EXPECT_TRUE(cellsOf(loaded) == cells);
}

// The file of the document a, space, b, line break, c, mark with whitespace in every place where
// the reader skips it, and bytes after the last cell.
TEST_F(DocumentFileTest, LoadSkipsWhitespaceBeforeNumbersAndCells) {
    const std::string cells =
        "a\xC7"
        "b\xFF"
        "c" +
        MARK;
    // Every file holds the same six cells. Where whitespace stands between them it is skipped and
    // not counted, and reading stops at the sixth cell whatever follows. The numbers may carry a
    // plus sign and leading zeros.
    const std::vector<std::string> files = {
        "\r\n \t6 5 " + cells,
        "6\t\n\x0B\x0C 5 " + cells,
        "6 5\n\n  " + cells,
        "6 5 a\xC7 b\n\xFF\tc\x0B\x0C" + MARK,
        "6 5 " + cells + "bytes after the last cell",
        "6 5 " + cells + "\n",
        "+6 +005 " + cells,
        "6 5\t" + cells,
        std::string(100'000, ' ') + "6 5 " + std::string(70'000, '\n') + cells,
    };
    for (const std::string& file : files) {
        const std::string name = directory / "spaced";
        writeFile(name, file);
        TextBuffer buffer;
        EXPECT_TRUE(load(buffer, name)) << file.substr(0, 40);
        EXPECT_EQ(cellsOf(buffer), "a b\rc" + MARK) << file.substr(0, 40);
        EXPECT_EQ(buffer.cursor, 5);
    }
    EXPECT_EQ(takeMemoryOutput(), "");
}

struct RefusedCase : NamedCase {
    std::string file;
    // The cell array that load may ask for before it finds the fault: none when the header alone
    // shows it, else exactly the size that the header names.
    std::int32_t cellsAskedFor;
};

class RefusedFileTest : public DocumentFileTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, SaysSoWaitsForOneKeyAndLeavesTheBufferAlone) {
    const std::string name = directory / "bad";
    writeFile(name, GetParam().file);
    TextBuffer buffer;
    fill(buffer, "ab" + MARK + "c", 2);
    // The address is kept because equal contents alone would not show whether load had put a new
    // array in place of the old one.
    const CharCell* const cells = buffer.cells.get();

    // The probe keeps the largest request of the whole process, so it is cleared after the buffer
    // is filled and right before load; an earlier, larger request would otherwise hide load's own.
    resetCellRequests();
    EXPECT_FALSE(load(buffer, name));
    EXPECT_EQ(largestCellRequest(), GetParam().cellsAskedFor)
        << "the cells asked for before the file was refused";
    EXPECT_EQ(takeMemoryOutput(), "Zly format pliku!\n");
    EXPECT_EQ(readKey(), 'y') << "not exactly one key waited for";
    EXPECT_EQ(buffer.cells.get(), cells);
    EXPECT_EQ(cellsOf(buffer), "ab" + MARK + "c");
    EXPECT_EQ(buffer.size, 4);
    EXPECT_EQ(buffer.cursor, 2);
}

// A size larger than the number of bytes left is refused before any cells are asked for: 1000000
// is followed by only five bytes. In the case with a byte more, seven bytes follow a size of 6, so
// whitespace is skipped and only five cells remain, which shows only after the array of 6 was
// requested. The last two cases have enough cells, but the one at the cursor is not the mark.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedFileTest,
    testing::Values(RefusedCase{"empty", "", 0}, RefusedCase{"plain text", "hello world", 0},
                    RefusedCase{"only a size", "6", 0}, RefusedCase{"no cells", "1 0 ", 0},
                    RefusedCase{"sign without digits", "+ 1 0 " + MARK, 0},
                    RefusedCase{"size zero", "0 0 " + MARK, 0},
                    RefusedCase{"size negative", "-1 0 " + MARK, 0},
                    RefusedCase{"size beyond int32", "2147483648 0 " + MARK, 0},
                    RefusedCase{"size far beyond int32", "99999999999999999999 0 " + MARK, 0},
                    // 2^64 + 1: a number that wraps around while it is read comes out as 1.
                    RefusedCase{"size past 2 to the 64", "18446744073709551617 0 " + MARK, 0},
                    RefusedCase{"forged largest size", "2147483647 0 " + MARK, 0},
                    RefusedCase{"forged size", "1000000 5 abcd" + MARK, 0},
                    RefusedCase{"cursor equal to size", "1 1 " + MARK, 0},
                    RefusedCase{"cursor negative", "1 -1 " + MARK, 0},
                    RefusedCase{"cursor beyond int32", "1 4294967296 " + MARK, 0},
                    RefusedCase{"fewer cells", "3 1 a" + MARK, 0},
                    RefusedCase{"whitespace cells with a byte more", "6 5 a\tb\n" + MARK + "xy", 6},
                    RefusedCase{"mark not at the cursor", "3 0 ab" + MARK, 3},
                    RefusedCase{"mark missing", "2 1 ab", 2}),
    CaseName());

}  // namespace
