#include "base/byte_search.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/named_case.h"

namespace {

struct SearchCase : NamedCase {
    std::string bytes;
    std::size_t last;
};

// Where the eight-byte steps meet the single bytes: a byte in the last word, in a word before it,
// in the few bytes before the first whole word, and bytes that differ from it only in the high bit.
const SearchCase CASES[] = {
    {"Empty", "", std::string_view::npos},
    {"OneByteNotIt", "a", std::string_view::npos},
    {"OneByteIt", "\n", 0},
    {"InTheLastWord", "abcdefgh\nijklmno", 8},
    {"AtTheVeryEnd", "abcdefghijklmno\n", 15},
    {"InAnEarlierWord", "ab\ncdefghijklmnopqrstuvwx", 2},
    {"BeforeTheFirstWholeWord", "\nabcdefghijklmnopqrstuvwx", 0},
    {"TheLastOfMany", "\n\n\nabc\nabcdefghijklmnop", 6},
    {"NoneInManyWords", std::string(100, 'x'), std::string_view::npos},
    {"HighBitTwinsAreNotIt", std::string(20, '\x8a') + "\n" + std::string(20, '\x8a'), 20},
    {"AZeroByteIsNotIt", std::string(20, '\0') + "\n" + std::string(20, '\0'), 20},
};

class LastIndexOfTest : public testing::TestWithParam<SearchCase> {};

TEST_P(LastIndexOfTest, FindsTheLastNewline) {
    EXPECT_EQ(lastIndexOf(GetParam().bytes, '\n'), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastIndexOfTest, testing::ValuesIn(CASES), CaseName());

// Every place of the byte in every length up to three words, against the plain search.
TEST(LastIndexOf, AgreesWithThePlainSearchEverywhere) {
    for (std::size_t length = 0; length <= 24; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::string bytes(length, 'y');
            if (at < length) {
                bytes[at] = 'z';
            }
            EXPECT_EQ(lastIndexOf(bytes, 'z'), bytes.rfind('z')) << length << " " << at;
        }
    }
}

}  // namespace
