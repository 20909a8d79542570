/*
 * Checks TextBuffer's edits, its stream output and its snapshots by comparing whole texts as byte
 * strings. Most tests put a buffer into a known state with fill, run some operations on it and
 * read it back with cellsOf, where the mark shows up as one more byte at the cursor's index. The
 * edit cases are tables of steps that apply replays one after another. The snapshot tests run at
 * two sizes and compare a snapshot with a string copied from the buffer before it changed.
 */
#include "document/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include "document/cell_array.h"
#include "tests/document/document_test_support.h"

namespace {

// A string rather than a character, so that expected texts can be put together with +.
const std::string MARK(1, static_cast<char>(CURSOR_MARK));

// The mark takes up a cell of its own and counts in the size, so a buffer without text has size 1,
// not 0.
TEST(TextBufferTest, NewBufferHoldsTheMarkAlone) {
    TextBuffer buffer;
    EXPECT_EQ(buffer.getSize(), 1);
    EXPECT_EQ(buffer.cursor, 0);
    EXPECT_EQ(cellsOf(buffer), MARK);
}

TEST(TextBufferTest, TypingMovingAndErasingWorkAtTheMark) {
    TextBuffer buffer;
    buffer.insert('a');
    buffer.insert('b');
    EXPECT_EQ(cellsOf(buffer), "ab" + MARK);
    EXPECT_EQ(buffer.cursor, 2);
    EXPECT_EQ(buffer.getSize(), 3);

    // Moving left swaps the mark with the cell before it: the text bytes keep their order, and the
    // size stays 3.
    buffer.move('L');
    EXPECT_EQ(cellsOf(buffer), "a" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 1);

    buffer.insert('x');
    EXPECT_EQ(cellsOf(buffer), "ax" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 2);

    // Erasing takes the cell just before the mark, here the 'x', and leaves the 'b' after it
    // alone.
    buffer.eraseBeforeCursor();
    EXPECT_EQ(cellsOf(buffer), "a" + MARK + "b");
    EXPECT_EQ(buffer.cursor, 1);
    EXPECT_EQ(buffer.getSize(), 3);
}

enum class Operation { insert, erase, move };

// What `byte` means depends on the operation: the text to insert, the direction letter of a move,
// and nothing for an erase.
struct Step {
    Operation operation;
    unsigned char byte;
};

// `cursor` must be the index of the mark in `cells`. It is given rather than searched for, because
// a text cell may hold the same byte as the mark.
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

// The 0 only fills the field; apply doesn't read the byte of an erase.
constexpr Step ERASE{Operation::erase, 0};
constexpr Step insertStep(unsigned char byte) {
    return {Operation::insert, byte};
}
// Takes any byte, not just 'L' and 'P', so that a case can show that other letters move nothing.
constexpr Step moveStep(unsigned char byte) {
    return {Operation::move, byte};
}

class TextBufferEdgeTest : public testing::TestWithParam<EditCase> {};

TEST_P(TextBufferEdgeTest, EndsWithTheExpectedCells) {
    const EditCase& edit = GetParam();
    TextBuffer buffer;
    fill(buffer, edit.cells, edit.cursor);
    // Kept to tell later whether the buffer still uses the same array, which equal contents alone
    // would not show.
    const CharCell* const before = buffer.cells.get();
    for (const Step& step : edit.steps) {
        apply(buffer, step);
    }
    EXPECT_EQ(cellsOf(buffer), edit.expectedCells);
    EXPECT_EQ(buffer.cursor, edit.expectedCursor);
    EXPECT_EQ(buffer.getSize(), static_cast<std::int32_t>(edit.expectedCells.size()));
    // Cases with an insert are left out of the pointer check: the last one inserts a byte and
    // erases it again, so it ends with the text it began with although the buffer did change in
    // between.
    const bool inserts = std::any_of(edit.steps.begin(), edit.steps.end(), [](const Step& step) {
        return step.operation == Operation::insert;
    });
    if (!inserts && edit.cells == edit.expectedCells && edit.cursor == edit.expectedCursor) {
        EXPECT_EQ(buffer.cells.get(), before) << "an operation that changes nothing allocated";
    }
}

// Only the cursor tells the mark from an inserted 0xBA. In the last case "x", mark, "y" becomes x,
// 0xBA, mark, y with the cursor at 2; left and right swap the two equal bytes and bring the cursor
// back to 2, and the erase removes the inserted one, which leaves the cursor at 1.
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

// One more cell would overflow the 32-bit size, so the insert must change neither the size, the
// cursor nor the array.
TEST(TextBufferTest, InsertAtTheLargestSizeLeavesTheBufferAsItWas) {
    TextBuffer buffer;
    // The cells are never read when the size is already at its limit, so the one real cell does.
    buffer.size = std::numeric_limits<std::int32_t>::max();
    const CharCell* const before = buffer.cells.get();
    buffer.insert('a');
    EXPECT_EQ(buffer.size, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(buffer.cursor, 0);
    EXPECT_EQ(buffer.cells.get(), before);
    // Makes the size match the one cell really held again before the buffer is destroyed.
    buffer.size = 1;
}

// Records where in the output each flush came.
class SyncCountingBuffer : public std::stringbuf {
  public:
    std::vector<std::size_t> syncsAt;

  protected:
    // Flushing a stream ends up here. The length written so far is noted, so a flush right after a
    // line break gives the offset just past it; returning 0 reports success, so the stream stays
    // good.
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

// A '\r' cell is written as '\n' and then flushed: "a\rb" and the mark give "a\nb" and the mark,
// with one flush at offset 2.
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

// In the last case a '\n' cell goes out as it is and causes no flush. Its string is built with an
// explicit length, since a plain literal would end at the 0 byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintTest,
    testing::Values(PrintCase{MARK, 0, MARK, {}}, PrintCase{"a\rb" + MARK, 3, "a\nb" + MARK, {2}},
                    PrintCase{"ab\r" + MARK, 3, "ab\n" + MARK, {3}},
                    PrintCase{"\r\r" + MARK + "\r", 2, "\n\n" + MARK + "\n", {1, 2, 4}},
                    PrintCase{std::string("\0\x80", 2) + MARK + "\xFF\xC7\n\t",
                              2,
                              std::string("\0\x80", 2) + MARK + "\xFF\xC7\n\t",
                              {}}));

// With a width of 4, a plain character would be padded with three spaces; the exact three bytes
// expected show that a cell ignores the width.
TEST(CharCellTest, WritesItsByteUnpaddedAndHoldsASpaceWhenNew) {
    std::ostringstream stream;
    stream.width(4);
    stream << CharCell(0xBA) << CharCell() << CharCell(0);
    EXPECT_EQ(stream.str(), std::string("\xBA \0", 3));
}

}  // namespace

namespace {

struct SnapshotCase {
    const char* what;
    std::int32_t size;
};

class SnapshotTest : public testing::TestWithParam<SnapshotCase> {};

// A text of `size` cells with the mark in the middle.
void fillWithMarkInTheMiddle(TextBuffer& buffer, std::int32_t size) {
    // The letters run through the alphabet so that neighbouring cells differ and a text shifted by
    // one cell doesn't compare equal. With size 40 the mark replaces the 'u' at index 20, between
    // 't' and 'v'.
    std::string cells(static_cast<std::size_t>(size), 'x');
    for (std::size_t index = 0; index < cells.size(); ++index) {
        cells[index] = static_cast<char>('a' + index % 26);
    }
    cells[cells.size() / 2] = static_cast<char>(CURSOR_MARK);
    fill(buffer, cells, size / 2);
}

}  // namespace

// Every kind of change after the snapshot, the moves among them, which alone change the cells in
// place: the snapshot keeps the text as it was, and the buffer has the text that the keys made.
TEST_P(SnapshotTest, KeepsTheTextAsItWasWhateverTheBufferDoesAfter) {
    TextBuffer buffer;
    fillWithMarkInTheMiddle(buffer, GetParam().size);
    const std::string before = cellsOf(buffer);
    TextBuffer snapshot;
    ASSERT_TRUE(takeSnapshot(buffer, snapshot));
    EXPECT_EQ(cellsOf(snapshot), before);
    EXPECT_EQ(snapshot.cursor, buffer.cursor);

    // A second buffer with the same text but no snapshot gets the same keys, and so supplies the
    // expected result.
    TextBuffer expected;
    fillWithMarkInTheMiddle(expected, GetParam().size);
    // With size 40 the cursor goes from 20 to 18, to 19 with the 'Q', to 20 and back to 19 as the
    // 's' is passed and erased, and to 24 after five 'Z'.
    for (TextBuffer* text : {&buffer, &expected}) {
        text->move('L');
        text->move('L');
        text->insert('Q');
        text->move('P');
        text->eraseBeforeCursor();
        for (int key = 0; key < 5; ++key) {
            text->insert('Z');
        }
    }
    EXPECT_EQ(cellsOf(snapshot), before);
    EXPECT_EQ(cellsOf(buffer), cellsOf(expected));
    EXPECT_EQ(buffer.cursor, expected.cursor);
}

// With the snapshot's cells read on another thread all the time, the editor's keys go on; the
// snapshot's text never changes under the reader.
TEST_P(SnapshotTest, IsReadOnAnotherThreadWhileTheBufferChanges) {
    TextBuffer buffer;
    fillWithMarkInTheMiddle(buffer, GetParam().size);
    const std::string before = cellsOf(buffer);
    TextBuffer snapshot;
    ASSERT_TRUE(takeSnapshot(buffer, snapshot));
    std::atomic<bool> done{false};
    std::atomic<int> differentReads{0};
    // The reader touches only the snapshot and `before`, never the buffer, which this thread is
    // changing. It counts differences in an atomic, to be checked once it has ended.
    std::thread reader([&] {
        while (!done) {
            if (cellsOf(snapshot) != before) {
                ++differentReads;
            }
        }
    });
    // Mixes moves with 200 inserts and 50 erases, so the text grows by 150 cells while the reader
    // runs.
    for (int key = 0; key < 200; ++key) {
        buffer.move(key % 3 == 0 ? 'P' : 'L');
        buffer.insert('k');
        if (key % 4 == 0) {
            buffer.eraseBeforeCursor();
        }
    }
    done = true;
    // The thread must end before the locals that its lambda refers to go away, and a std::thread
    // destroyed while still joinable terminates the program.
    reader.join();
    EXPECT_EQ(differentReads, 0);
    EXPECT_EQ(cellsOf(snapshot), before);
}

// A snapshot given back after the buffer moved on leaves the buffer's own cells alone, and a
// buffer given back first leaves the snapshot's.
TEST_P(SnapshotTest, EitherMayBeGivenBackFirst) {
    // Held by pointer so that the buffer can be destroyed before a snapshot that is still in
    // scope.
    auto buffer = std::make_unique<TextBuffer>();
    fillWithMarkInTheMiddle(*buffer, GetParam().size);
    const std::string before = cellsOf(*buffer);
    {
        // This snapshot goes at the end of the block, after the insert, while the buffer lives on.
        TextBuffer snapshot;
        ASSERT_TRUE(takeSnapshot(*buffer, snapshot));
        buffer->insert('n');
    }
    buffer->move('L');
    EXPECT_EQ(cellsOf(*buffer).size(), before.size() + 1);
    TextBuffer snapshot;
    ASSERT_TRUE(takeSnapshot(*buffer, snapshot));
    // Copied out before the buffer goes, since afterwards only the snapshot still has this text.
    const std::string now = cellsOf(*buffer);
    buffer.reset();
    EXPECT_EQ(cellsOf(snapshot), now);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SnapshotTest,
                         testing::Values(SnapshotCase{"SmallCopied", 40},
                                         SnapshotCase{"LargeShared", 256 * 1024}),
                         CaseName());
