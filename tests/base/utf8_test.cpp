/*
 * Checks UTF-8 decoding, validation and encoding, first against fixed byte strings and then
 * against each other. A table drives decodeUtf8 one row per test, whole texts go through isUtf8,
 * and a loop sends code points through appendUtf8, utf8Length and decodeUtf8. The tests share no
 * state beyond the constant table.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/named_case.h"

namespace {

struct DecodeCase : NamedCase {
    // May run on past the character, as in "a!", to show that decoding stops after the first one.
    std::string bytes;
    char32_t value;
    // For malformed input, how many bytes are refused together: "\xe2\x95x" gives 2, because x
    // starts the next character. It is 0 when the text ends too early, as "\xc5" alone does.
    std::size_t length;
};

// The one rule for what is not UTF-8, at the front of what follows it.
const DecodeCase DECODE_CASES[] = {
    {"Ascii", "a!", U'a', 1},
    {"TwoBytes", "\xc5\x82x", U'\u0142', 2},
    {"ThreeBytes", "\xe2\x95\x91", U'\u2551', 3},
    {"FourBytes", "\xf0\x9f\x98\x80", U'\U0001F600', 4},
    {"LastOfThePlanes", "\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
    {"StrayContinuationIsOneByte", "\x80\x80", MALFORMED_UTF8, 1},
    {"C0StartsNone", "\xc0\x80", MALFORMED_UTF8, 1},
    {"C1StartsNone", "\xc1\xbf", MALFORMED_UTF8, 1},
    {"F5StartsNone", "\xf5\x80\x80\x80", MALFORMED_UTF8, 1},
    {"FFStartsNone", "\xff", MALFORMED_UTF8, 1},
    {"CutByAnAsciiByteWhichStartsTheNext", "\xc5x", MALFORMED_UTF8, 1},
    {"CutAfterTwoOfThree", "\xe2\x95x", MALFORMED_UTF8, 2},
    {"CutByANewLead", "\xe2\xc5\x82", MALFORMED_UTF8, 1},
    {"OverLongTwo", "\xe0\x80\xaf", MALFORMED_UTF8, 3},
    {"OverLongFour", "\xf0\x80\x80\xaf", MALFORMED_UTF8, 4},
    {"Surrogate", "\xed\xa0\x80", MALFORMED_UTF8, 3},
    {"PastTheLastPlane", "\xf4\x90\x80\x80", MALFORMED_UTF8, 4},
    {"EndCutsTwoShort", "\xc5", MALFORMED_UTF8, 0},
    {"EndCutsFourShort", "\xf0\x9f\x98", MALFORMED_UTF8, 0},
};

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesTheCharacterAndItsLength) {
    const Utf8Character character = decodeUtf8(GetParam().bytes);
    EXPECT_EQ(character.value, GetParam().value);
    EXPECT_EQ(character.length, GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8Test, testing::ValuesIn(DECODE_CASES), CaseName());

// A whole text is UTF-8 only where every character is; one cut short at the end is not.
TEST(IsUtf8, AcceptsOnlyWholeWellFormedText) {
    EXPECT_TRUE(isUtf8(""));
    EXPECT_TRUE(isUtf8("zolw \xc5\xbc\xc3\xb3\xc5\x82w \xe2\x95\x91 \xf0\x9f\x98\x80"));
    EXPECT_FALSE(isUtf8("abc\xc5"));
    EXPECT_FALSE(isUtf8("abc\xed\xa0\x80"));
    // The literal is split because a hex escape takes every hex digit after it, and a, b and c are
    // hex digits.
    EXPECT_FALSE(
        isUtf8("\x80"
               "abc"));
}

// Every character, encoded and decoded again, is itself, in the fewest bytes.
TEST(AppendUtf8, EveryCharacterComesBackFromItsBytes) {
    for (char32_t value = 0; value <= 0x10FFFF; ++value) {
        // Surrogates cannot come back: the table above expects "\xed\xa0\x80" to decode as
        // MALFORMED_UTF8.
        if (value >= 0xD800 && value <= 0xDFFF) {
            continue;
        }
        std::string utf8;
        appendUtf8(value, utf8);
        const std::size_t shortest = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        // C++20 deletes streaming a char32_t to a narrow stream, so failures print this integer.
        const auto code = static_cast<std::uint32_t>(value);
        // Checked before utf8[0] is read; ASSERT ends the loop at the first bad value.
        ASSERT_EQ(utf8.size(), shortest) << code;
        ASSERT_EQ(utf8Length(static_cast<unsigned char>(utf8[0])), shortest) << code;
        const Utf8Character back = decodeUtf8(utf8);
        ASSERT_EQ(back.value, value);
        ASSERT_EQ(back.length, shortest);
    }
}

}  // namespace
