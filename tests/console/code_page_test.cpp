// Code page 852 on a UTF-8 terminal: every byte's glyph and back, and names both ways.
#include "console/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/utf8.h"
#include "console/console.h"

namespace {

std::string glyph(int byte) {
    const Glyph& shown = glyphOf(static_cast<unsigned char>(byte));
    return std::string(shown.bytes, shown.length);
}

// The number of characters in valid UTF-8, -1 when it is not valid.
int characters(const std::string& utf8) {
    int count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++count) {
        const std::size_t length = utf8Length(static_cast<unsigned char>(utf8[at]));
        if (length == 0 || at + length > utf8.size()) {
            return -1;
        }
        at += length;
    }
    return count;
}

TEST(CodePageTest, EveryByteIsOneVisibleCharacterAndComesBack) {
    std::set<std::string> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string shown = glyph(byte);
        EXPECT_EQ(characters(shown), 1) << byte;
        EXPECT_FALSE(static_cast<unsigned char>(shown[0]) < 32 || shown[0] == 0x7F) << byte;
        seen.insert(shown);
        int expected = byte;
        if (byte == 0) {
            expected = ' ';  // a blank, as the console shows it
        } else if (byte == 0x15) {
            expected = 0xF5;  // both show as the section sign, which the code page holds
        } else if (byte == '\n') {
            expected = -1;  // shown as a new row, never typed as its glyph
        }
        EXPECT_EQ(byteOfCharacter(shown), expected) << byte;
    }
    EXPECT_EQ(seen.size(), 256u - 2) << "only the blank and the section sign are shared";
}

TEST(CodePageTest, KnownGlyphs) {
    const struct {
        int byte;
        const char* shown;
    } cases[] = {
        {0xBA, "\u2551"}, {0xA5, "\u0105"}, {0xBE, "\u017c"}, {0xE0, "\u00d3"}, {0x88, "\u0142"},
        {0xFF, "\u00a0"}, {0x01, "\u263a"}, {0x03, "\u2665"}, {0x1B, "\u2190"}, {0x0D, "\u266a"},
        {0x7F, "\u2302"}, {0x00, " "},      {'A', "A"},       {0xC4, "\u2500"},
    };
    for (const auto& known : cases) {
        EXPECT_EQ(glyph(known.byte), known.shown) << known.byte;
    }
}

TEST(NameTest, ConvertsBothWays) {
    const struct {
        std::string inside;
        std::string onDisk;
    } cases[] = {
        {"notatki.qzn", "notatki.qzn"},
        {"\xbe\xa2\x88w.qzn", "\u017c\u00f3\u0142w.qzn"},
        {"\xe0\xa4\x97", "\u00d3\u0104\u015a"},
        {"a b\x01\x7f", "a b\x01\x7f"},  // controls stay controls in a name
        {"", ""},
    };
    for (const auto& name : cases) {
        EXPECT_EQ(nameForFileSystem(name.inside), name.onDisk);
        std::string back = "unchanged";
        EXPECT_TRUE(nameFromFileSystem(name.onDisk, back));
        EXPECT_EQ(back, name.inside);
    }
}

// A name told after the terminal is given back: no byte of it may act on the terminal.
TEST(NameTest, AsShownEveryControlByteIsItsGlyph) {
    const struct {
        std::string inside;
        std::string shown;
    } cases[] = {
        {"x\x1b]2;TYTUL\x07.qzn", "x\u2190]2;TYTUL\u2022.qzn"},
        {"\x1b[6n", "\u2190[6n"},
        {"a\nb\rc\x7f", "a\u25d9b\u266ac\u2302"},
        {"\xbe\xa2\x88w.qzn", "\u017c\u00f3\u0142w.qzn"},
        {"", ""},
    };
    for (const auto& name : cases) {
        EXPECT_EQ(textAsShown(name.inside), name.shown);
    }
}

// A decomposed name is the name of its precomposed letters, as typed and as shown.
TEST(NameTest, DecomposedLettersAreThePrecomposedOnes) {
    std::string name;
    EXPECT_TRUE(nameFromFileSystem("z\u0307o\u0301\u0142w.qzn", name));
    EXPECT_EQ(name, "\xbe\xa2\x88w.qzn");
}

TEST(NameTest, ANameWithACharacterTheCodePageLacksIsRefused) {
    for (const std::string onDisk :
         {"\u20ac.qzn", "a\xff", "\xc4", "\U0001F600", "q\u0307", "\u0301a"}) {
        std::string name = "unchanged";
        EXPECT_FALSE(nameFromFileSystem(onDisk, name)) << onDisk;
        EXPECT_EQ(name, "unchanged");
    }
}

}  // namespace
