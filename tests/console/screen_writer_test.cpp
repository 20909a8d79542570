// The 80-column rows and glyphs that the screen writer sends to a terminal.
#include "console/screen_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string ROW_END = "\r\n";

std::string laidOut(const std::vector<std::string>& pieces) {
    ScreenWriter writer;
    std::string terminal;
    for (const std::string& piece : pieces) {
        layOutBytes(writer, piece, terminal);
    }
    return terminal;
}

TEST(ScreenWriterTest, BreaksRowsAfterTheEightiethColumn) {
    const std::string a80(80, 'a');
    const std::string rule(80, '-');
    const struct {
        std::vector<std::string> written;
        std::string sent;
    } cases[] = {
        {{"abc"}, "abc"},
        {{"a\nb"}, "a" + ROW_END + "b"},
        {{rule, "text"}, rule + ROW_END + "text"},
        {{rule, rule, "x"}, rule + ROW_END + rule + ROW_END + "x"},
        {{a80}, a80},  // a full last row starts no new one until something follows
        {{a80 + "\n", "x"}, a80 + ROW_END + ROW_END + "x"},  // the console's empty row
        {{std::string(79, 'a') + "\n"}, std::string(79, 'a') + ROW_END},
        {{std::string(50, 'a'), std::string(40, 'b')},
         std::string(50, 'a') + std::string(30, 'b') + ROW_END + std::string(10, 'b')},
        {{"ab\ncd" + std::string(79, 'e')},
         "ab" + ROW_END + "cd" + std::string(78, 'e') + ROW_END + "e"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(laidOut(test.written), test.sent);
    }
}

TEST(ScreenWriterTest, EveryByteButTheNewlineTakesOneColumnAsAGlyph) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\n') {
            all.push_back(static_cast<char>(byte));
        }
    }
    const std::string sent = laidOut({all});
    EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    std::size_t rows = 1;
    for (std::size_t at = sent.find(ROW_END); at != std::string::npos;
         at = sent.find(ROW_END, at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 4u) << "255 columns make four rows";
    EXPECT_EQ(laidOut({"\x1b[2J\xba"}), "\u2190[2J\u2551");
}

// A document is laid out eight bytes at a time while they all show as themselves; a byte that does
// not, wherever it stands among them, shows as its glyph.
TEST(ScreenWriterTest, ABytePlainTextSurroundsShowsAsItsGlyphAtEveryPlace) {
    const struct {
        char byte;
        std::string shown;
    } cases[] = {
        {'\x1f', "\u25BC"}, {'\x00', " "},      {'\x01', "\u263A"},
        {'\x7f', "\u2302"}, {'\x80', "\u00C7"}, {'\xba', "\u2551"},
        {'\xff', "\u00A0"}, {' ', " "},         {'~', "~"},
    };
    for (const auto& test : cases) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text(24, 'a');
            text[at] = test.byte;
            const std::string expected =
                std::string(at, 'a') + test.shown + std::string(23 - at, 'a');
            EXPECT_EQ(laidOut({text}), expected)
                << "byte " << static_cast<int>(static_cast<unsigned char>(test.byte)) << " at "
                << at;
        }
    }
}

}  // namespace
