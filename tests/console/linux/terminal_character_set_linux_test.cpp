// Code page 852 on a terminal whose character set is not UTF-8: the glyphs it is sent, with
// look-alikes for what it lacks, and typed characters and answers read in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/console.h"
#include "console/linux/key_decoder_linux.h"
#include "console/text_characters.h"

namespace {

std::string glyph(int byte) {
    const Glyph& shown = glyphOf(static_cast<unsigned char>(byte));
    return std::string(shown.bytes, shown.length);
}

// Every key in `bytes`, a quiet time after the last of them came, with the bytes of typed text
// as codes; what is left undecoded ends the list as -1.
std::vector<int> keysOf(std::string bytes, int quietMs = 0) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        const DecodedKey key = decodeKey(bytes, quietMs);
        if (key.used == 0) {
            codes.push_back(-1);
            break;
        }
        codes.insert(codes.end(), key.codes, key.codes + key.count);
        for (const char byte : key.text) {
            codes.push_back(static_cast<unsigned char>(byte));
        }
        bytes.erase(0, key.used);
    }
    return codes;
}

class TerminalCharacterSetTest : public testing::Test {
  protected:
    void TearDown() override { ASSERT_TRUE(useTerminalCharacterSet("UTF-8")); }
};

TEST_F(TerminalCharacterSetTest, Latin2ShowsEachByteInOneColumnAndLooksAlikeWhereItMust) {
    ASSERT_TRUE(useTerminalCharacterSet("ISO-8859-2"));
    for (int byte = 0; byte < 256; ++byte) {
        const std::string shown = glyph(byte);
        ASSERT_EQ(shown.size(), 1u) << byte;
        const auto sent = static_cast<unsigned char>(shown[0]);
        EXPECT_FALSE(sent < 0x20 || (sent >= 0x7F && sent < 0xA0)) << "a control for " << byte;
    }
    const struct {
        int byte;
        const char* shown;
    } cases[] = {
        {0xA5, "\xb1"}, {0xBE, "\xbf"}, {0xE0, "\xd3"}, {0x88, "\xb3"}, {0x97, "\xa6"},
        {0xF5, "\xa7"}, {0xFF, "\xa0"}, {'A', "A"},     {0x00, " "},    {0xBA, "|"},
        {0xB3, "|"},    {0xCD, "-"},    {0xC9, "+"},    {0xC5, "+"},    {0xB1, "#"},
        {0x03, "*"},    {0x1A, ">"},    {0x1B, "<"},    {0x01, "o"},    {0xAE, "<"},
        {0xF0, "\xad"}, {0x7F, "?"},
    };
    for (const auto& known : cases) {
        EXPECT_EQ(glyph(known.byte), known.shown) << known.byte;
    }
}

// Every character of Latin-2 is in code page 852, so every one can be typed, and it shows as
// what was typed; but the two that a document stores as a space and a line break: the no-break
// space (0xA0) is typed as a space, and a-breve (0xE3) is refused.
TEST_F(TerminalCharacterSetTest, Latin2CharactersTypedComeBackAsTheBytesShownForThem) {
    ASSERT_TRUE(useTerminalCharacterSet("ISO-8859-2"));
    for (int sent = 0xA0; sent < 0x100; ++sent) {
        const TypedCharacter typed = typedCharacterAt(std::string(1, static_cast<char>(sent)));
        EXPECT_EQ(typed.length, 1u) << sent;
        const std::string kept = documentBytesOf(typed.utf8);
        if (sent == 0xA0 || sent == 0xE3) {
            EXPECT_EQ(kept, sent == 0xA0 ? " " : "") << sent;
            continue;
        }
        ASSERT_EQ(kept.size(), 1u) << sent;
        EXPECT_EQ(glyph(static_cast<unsigned char>(kept[0])),
                  std::string(1, static_cast<char>(sent)))
            << sent;
    }
    for (int control = 0x80; control < 0xA0; ++control) {
        EXPECT_EQ(
            documentBytesOf(typedCharacterAt(std::string(1, static_cast<char>(control))).utf8), "");
    }
}

TEST_F(TerminalCharacterSetTest, Latin2KeysAndAnswers) {
    ASSERT_TRUE(useTerminalCharacterSet("ISO-8859-2"));
    EXPECT_EQ(keysOf("\xb1\xbf\xb3\xa1"), (std::vector<int>{0xA5, 0xBE, 0x88, 0xA4}));
    EXPECT_EQ(keysOf("\xd3"), std::vector<int>{KEY_EXTENDED});  // text, given as a pair
    EXPECT_EQ(keysOf("\x1b[D\xea\x85x\x7f"),
              (std::vector<int>{KEY_EXTENDED, KEY_LEFT, 0xA9, 'x', KEY_BACKSPACE}));
}

// GB18030 takes one to four bytes for a character: ą is 81 30 8C 32, ║ A8 55.
TEST_F(TerminalCharacterSetTest, AMultibyteSetWaitsForAWholeCharacter) {
    ASSERT_TRUE(useTerminalCharacterSet("GB18030"));
    EXPECT_EQ(glyph(0xBA), "\xa8\x55");
    EXPECT_EQ(glyph(0xA5), "\x81\x30\x8c\x32");
    EXPECT_EQ(keysOf("\x81\x30\x8c\x32"), std::vector<int>{0xA5});
    EXPECT_EQ(keysOf("a\x81\x30\x8c"), (std::vector<int>{'a', -1}));
    EXPECT_EQ(keysOf("\x81\x30\x8c", ESCAPE_WAIT_MS), std::vector<int>{});
    // A character that the code page lacks is refused whole: 丂 is 81 40, and 40 alone is '@'.
    EXPECT_EQ(keysOf("\x81\x40x"), std::vector<int>{'x'});
    EXPECT_EQ(keysOf("\xff\x1b[C"), (std::vector<int>{KEY_EXTENDED, KEY_RIGHT}));
}

TEST_F(TerminalCharacterSetTest, ASetThatIconvLacksLeavesUtf8) {
    EXPECT_FALSE(useTerminalCharacterSet("NO-SUCH-SET"));
    EXPECT_EQ(glyph(0xA5), "\u0105");
    EXPECT_EQ(keysOf("\u0105"), std::vector<int>{0xA5});
}

}  // namespace
