/*
 * Checks TextBuffer's editing, its printing and the single CharCell against byte strings in which
 * the cursor is itself a cell holding CURSOR_MARK. The edit table sets a layout with fill, runs
 * its steps through apply, then compares cells, cursor and size. The print table sends a buffer to
 * a stream whose own buffer notes its length at each flush, so both the bytes and the moments of
 * flushing are compared.
 */
#include "document/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <vector>

#include "document/cell_array.h"
#include "tests/document/document_test_support.h"

namespace {

const std::string MARK(1, static_cast<char>(CURSOR_MARK));

TEST(TextBufferTest, NewBufferHoldsTheMarkAlone) {
    TextBuffer buffer;
    EXPECT_EQ(buffer.getSize(), 1);
    EXPECT_EQ(buffer.cursor, 0);
    EXPECT_EQ(cellsOf(buffer), MARK);
}

// The mark moves through the text as a cell: after ab, a move left puts it before b, so the next
// insert lands between the two letters.
TEST(TextBufferTest, TypingMovingAndErasingWorkAtTheMark) {
    TextBuffer buffer;
    buffer.insert('a');
    buffer.insert('b');
    EXPECT_EQ(cellsOf(buffer), "ab" + MARK);
    EXPECT_EQ(buffer.cursor, 2);
    EXPECT_EQ(buffer.getSize(), 3);

    buffer.move('L');
    EXPECT_EQ(cellsOf(buffer), "a" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 1);

    buffer.insert('x');
    EXPECT_EQ(cellsOf(buffer), "ax" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 2);

    buffer.eraseBeforeCursor();
    EXPECT_EQ(cellsOf(buffer), "a" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 1);
    EXPECT_EQ(buffer.getSize(), 3);
}

enum class Operation { insert, erase, move };

struct Step {
    Operation operation;
    unsigned char byte;
};

// cursor is the index of the mark within cells, and must be given apart because 0xBA may also
// stand in the text.
struct EditCase : NamedCase {
    std::string cells;
    std::int32_t cursor;
    std::vector<Step> steps;
    std::string expectedCells;
    std::int32_t expectedCursor;
};

void apply(TextBuffer& buffer, const Step& step) {
    switch (step.operation) {
        case Operation::insert:
            buffer.insert(step.byte);
            break;
        case Operation::erase:
            buffer.eraseBeforeCursor();
            break;
        case Operation::move:
            buffer.move(step.byte);
            break;
    }
}

constexpr Step ERASE{Operation::erase, 0};
constexpr Step insertStep(unsigned char byte) {
    return {Operation::insert, byte};
}
constexpr Step moveStep(unsigned char byte) {
    return {Operation::move, byte};
}

class TextBufferEdgeTest : public testing::TestWithParam<EditCase> {};

TEST_P(TextBufferEdgeTest, EndsWithTheExpectedCells) {
    const EditCase& edit = GetParam();
    TextBuffer buffer;
    fill(buffer, edit.cells, edit.cursor);
    const CharCell* const before = buffer.cells.get();
    for (const Step& step : edit.steps) {
        apply(buffer, step);
    }
    EXPECT_EQ(cellsOf(buffer), edit.expectedCells);
    EXPECT_EQ(buffer.cursor, edit.expectedCursor);
    EXPECT_EQ(buffer.getSize(), static_cast<std::int32_t>(edit.expectedCells.size()));
    // A case with an insert is left out, since it may end as it began and still have needed a new
    // array: the last row inserts 0xBA and erases it again.
    const bool inserts = std::any_of(edit.steps.begin(), edit.steps.end(), [](const Step& step) {
        return step.operation == Operation::insert;
    });
    if (!inserts && edit.cells == edit.expectedCells && edit.cursor == edit.expectedCursor) {
        EXPECT_EQ(buffer.cells.get(), before) << "an operation that changes nothing allocated";
    }
}

// Byte 0xBA in the text looks the same as the mark, so only cursor tells them apart. From x, mark,
// y at 1, inserting it gives x, 0xBA, mark, y at 2; a move left then gives x, mark, 0xBA, y at 1.
// L moves left and P right; the other letters tried, lower case too, leave the buffer alone.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TextBufferEdgeTest,
    testing::Values(
        EditCase{
            "insert with the mark first", MARK + "xy", 0, {insertStep('a')}, "a" + MARK + "xy", 1},
        EditCase{"erase at the start", MARK + "xy", 0, {ERASE}, MARK + "xy", 0},
        EditCase{"erase at the start of a new buffer", MARK, 0, {ERASE, ERASE}, MARK, 0},
        EditCase{"erase with the mark last", "xy" + MARK, 2, {ERASE}, "x" + MARK, 1},
        EditCase{
            "erase a line break joins the lines", "a\rb" + MARK, 3, {ERASE, ERASE}, "a" + MARK, 1},
        EditCase{"left at the start", MARK + "xy", 0, {moveStep('L')}, MARK + "xy", 0},
        EditCase{"right at the end", "xy" + MARK, 2, {moveStep('P')}, "xy" + MARK, 2},
        EditCase{"both ways on a new buffer", MARK, 0, {moveStep('L'), moveStep('P')}, MARK, 0},
        EditCase{"right then left",
                 "a" + MARK + "bc",
                 1,
                 {moveStep('P'), moveStep('P')},
                 "abc" + MARK,
                 3},
        EditCase{"across a line break", "a\r" + MARK, 2, {moveStep('L')}, "a" + MARK + "\r", 1},
        EditCase{"other direction letters",
                 "a" + MARK + "b",
                 1,
                 {moveStep('l'), moveStep('p'), moveStep('R'), moveStep(0), moveStep(0xCC)},
                 "a" + MARK + "b",
                 1},
        EditCase{"byte 0 is text", MARK, 0, {insertStep(0)}, std::string(1, '\0') + MARK, 1},
        EditCase{"an inserted 0xBA is text",
                 "x" + MARK + "y",
                 1,
                 {insertStep(CURSOR_MARK), moveStep('L')},
                 "x" + MARK + MARK + "y",
                 1},
        EditCase{"erase removes an inserted 0xBA",
                 "x" + MARK + "y",
                 1,
                 {insertStep(CURSOR_MARK), moveStep('L'), moveStep('P'), ERASE},
                 "x" + MARK + "y",
                 1}),
    CaseName());

TEST(TextBufferTest, InsertAtTheLargestSizeLeavesTheBufferAsItWas) {
    TextBuffer buffer;
    // The cells are never read when the size is already at its limit, so the one real cell does.
    buffer.size = std::numeric_limits<std::int32_t>::max();
    const CharCell* const before = buffer.cells.get();
    buffer.insert('a');
    EXPECT_EQ(buffer.size, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(buffer.cursor, 0);
    EXPECT_EQ(buffer.cells.get(), before);
    // The size is put back to the one real cell before the buffer is destroyed.
    buffer.size = 1;
}

// Records where in the output each flush came.
class SyncCountingBuffer : public std::stringbuf {
  public:
    std::vector<std::size_t> syncsAt;

  protected:
    // str() holds the bytes written so far, so its size is the position of the flush: 2 after a
    // and a line break. Returning 0 reports success to the stream.
    int sync() override {
        syncsAt.push_back(str().size());
        return 0;
    }
};

struct PrintCase {
    std::string cells;
    std::int32_t cursor;
    std::string expectedOutput;
    std::vector<std::size_t> expectedSyncsAt;
};

class PrintTest : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintTest, WritesEveryCellAndFlushesAtEachLineBreakOnly) {
    const PrintCase& printCase = GetParam();
    TextBuffer buffer;
    fill(buffer, printCase.cells, printCase.cursor);
    SyncCountingBuffer output;
    std::ostream stream(&output);
    EXPECT_EQ(&(stream << buffer), &stream);
    EXPECT_EQ(output.str(), printCase.expectedOutput);
    EXPECT_EQ(output.syncsAt, printCase.expectedSyncsAt);
}

// A carriage return cell comes out as a newline and flushes once: two of them first give flushes
// at 1 and 2, then after the mark one at 4. A newline cell in the text is written as it is and
// does not flush, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintTest,
    testing::Values(PrintCase{MARK, 0, MARK, {}}, PrintCase{"a\rb" + MARK, 3, "a\nb" + MARK, {2}},
                    PrintCase{"ab\r" + MARK, 3, "ab\n" + MARK, {3}},
                    PrintCase{"\r\r" + MARK + "\r", 2, "\n\n" + MARK + "\n", {1, 2, 4}},
                    PrintCase{std::string("\0\x80", 2) + MARK + "\xFF\xC7\n\t",
                              2,
                              std::string("\0\x80", 2) + MARK + "\xFF\xC7\n\t",
                              {}}));

TEST(CharCellTest, WritesItsByteUnpaddedAndHoldsASpaceWhenNew) {
    std::ostringstream stream;
    stream.width(4);
    // A width of 4 would pad a char written with the usual operator; the cells must ignore it.
    stream << CharCell(0xBA) << CharCell() << CharCell(0);
    // The length is given because the last byte is zero, which would end a C string early.
    EXPECT_EQ(stream.str(), std::string("\xBA \0", 3));
}

}  // namespace
