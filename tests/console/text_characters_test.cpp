// The one rule for what a character of text becomes in a document: the code page's own byte, a
// space for the no-break space, iconv's transliteration for what the code page lacks, and nothing
// for what has no equivalent or cannot be kept. The transliterations are those of glibc's iconv.
#include "console/text_characters.h"

#include <gtest/gtest.h>

#include <string>

#include "console/code_page.h"
#include "tests/support/named_case.h"

namespace {

struct CharacterCase : NamedCase {
    std::string character;  // UTF-8
    std::string bytes;      // in the document; empty: refused
};

class TextCharactersTest : public testing::TestWithParam<CharacterCase> {};

TEST_P(TextCharactersTest, BecomesTheseBytes) {
    EXPECT_EQ(documentBytesOf(GetParam().character), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TextCharactersTest,
    testing::Values(
        CharacterCase{"Ascii", "a", "a"}, CharacterCase{"Tab", "\t", "\t"},
        CharacterCase{"PolishLetter", "\u017c", "\xbe"},
        CharacterCase{"CapitalOAcuteIsItsByteThoughTheConsoleGivesItTwice", "\u00d3", "\xe0"},
        CharacterCase{"TheMark", "\u2551", "\xba"},
        CharacterCase{"NoBreakSpaceIsASpace", "\u00a0", " "},
        CharacterCase{"NarrowNoBreakSpaceIsASpace", "\u202f", " "},
        CharacterCase{"ABreveWhichTheFileStoresAsASpaceIsRefused", "\u0103", ""},
        CharacterCase{"CapitalABreveIsKept", "\u0102", "\xc6"},
        CharacterCase{"LowQuotationMark", "\u201e", ",,"},
        CharacterCase{"RightQuotationMark", "\u201d", "\""}, CharacterCase{"EnDash", "\u2013", "-"},
        CharacterCase{"Ellipsis", "\u2026", "..."}, CharacterCase{"Euro", "\u20ac", "EUR"},
        CharacterCase{"EmojiHasNoEquivalent", "\U0001F600", ""},
        CharacterCase{"ChineseHasNoEquivalent", "\u4e2d", ""},
        CharacterCase{"TheGlyphOfEscapeIsItsByte", "\u2190", "\x1b"},
        CharacterCase{"TheGlyphOfTheCarriageReturnIsItsByte", "\u266a", "\r"},
        CharacterCase{"TheGlyphOfTheNewlineIsNoByte", "\u25d9", ""},
        CharacterCase{"BrokenUtf8", "\xc4", ""}, CharacterCase{"Nothing", "", ""}),
    CaseName());

// Every byte that a document keeps comes back from the character it shows as.
TEST(TextCharactersTest, EveryKeptByteComesBackFromItsGlyph) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '\n' || byte == 0x15 || byte == 0xC7 || byte == 0xFF) {
            continue;  // no glyph of its own, or a code that a document cannot keep
        }
        const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
        EXPECT_EQ(documentBytesOf(std::string(glyph.bytes, glyph.length)),
                  std::string(1, static_cast<char>(byte)))
            << byte;
    }
}

}  // namespace
