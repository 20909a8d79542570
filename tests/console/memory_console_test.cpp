// The in-memory console that the screens' in-process tests stand on.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "console/console.h"
#include "console/memory_console.h"

namespace {

// Checks the console that takes its keys and words from two strings and collects what is written
// to std::cout. Each test opens it, reads or writes through the ordinary console functions, and
// the fixture closes it afterwards, so no state passes to the next test.
class MemoryConsoleTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT has ended the test early.
    void TearDown() override { closeMemoryConsole(); }
};

TEST_F(MemoryConsoleTest, KeysComeFromTheirStringThenEnd) {
    openMemoryConsole("a\x1b\xe0K", "");
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), KEY_ESCAPE);
    EXPECT_EQ(readKey(), KEY_EXTENDED);
    EXPECT_EQ(readKey(), KEY_LEFT);
    // Taking the last key isn't the end yet: only the read that finds nothing sets it.
    EXPECT_FALSE(inputEnded());
    EXPECT_EQ(readKey(), INPUT_ENDED);
    EXPECT_TRUE(inputEnded());
    EXPECT_EQ(endingSignal(), 0);
    EXPECT_EQ(readKey(), INPUT_ENDED);
}

TEST_F(MemoryConsoleTest, WordsSkipWhitespaceAndLeaveTheRestForTheNextRead) {
    openMemoryConsole("", "  1 notatki\n\t\r\n moj\xa5\n");
    std::string word = "old";
    ASSERT_TRUE(readWord(word));
    EXPECT_EQ(word, "1");
    ASSERT_TRUE(readWord(word));
    EXPECT_EQ(word, "notatki");
    ASSERT_TRUE(readWord(word));
    EXPECT_EQ(word, "moj\xa5");
    EXPECT_FALSE(inputEnded());
    EXPECT_FALSE(readWord(word));
    // A failed read leaves the caller's word as it was.
    EXPECT_EQ(word, "moj\xa5");
    EXPECT_TRUE(inputEnded());
    EXPECT_FALSE(readWord(word));
}

TEST_F(MemoryConsoleTest, AWordAtTheVeryEndOfItsSourceStillCounts) {
    openMemoryConsole("", "last");
    std::string word;
    ASSERT_TRUE(readWord(word));
    EXPECT_EQ(word, "last");
    EXPECT_FALSE(readWord(word));
}

TEST_F(MemoryConsoleTest, OutputIsCollectedWithAFormFeedPerClear) {
    openMemoryConsole("", "");
    std::cout << "first";
    endLine();
    clearScreen();
    std::cout << std::string(80, '-') << '\xba';
    EXPECT_EQ(takeMemoryOutput(), "first\n\f" + std::string(80, '-') + "\xba");
    // Taking the output also empties it.
    EXPECT_EQ(takeMemoryOutput(), "");
}

TEST_F(MemoryConsoleTest, ReopeningStartsAfresh) {
    openMemoryConsole("x", "w");
    std::cout << "left over";
    EXPECT_EQ(readKey(), 'x');
    EXPECT_EQ(readKey(), INPUT_ENDED);
    // Opened again without a close: the unread "w", the uncollected output and the ended state
    // must all be gone.
    openMemoryConsole("y", "");
    EXPECT_FALSE(inputEnded());
    EXPECT_EQ(takeMemoryOutput(), "");
    EXPECT_EQ(readKey(), 'y');
}

}  // namespace
