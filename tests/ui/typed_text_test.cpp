// What is typed is what is kept: the real program in a pseudo-terminal of UTF-8, text pasted and
// typed into the editor, saved, and the document read back from the disk. A character that the
// document cannot keep, that has no equivalent in code page 852, or whose byte would act as a key
// is refused with the terminal's bell.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "end_to_end_fixture.h"

namespace {

std::size_t bellsIn(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

class TypedText : public EndToEnd {
  protected:
    std::unique_ptr<TerminalSession> newDocument(const std::string& name) {
        auto session = start();
        answer(*session, "Co chcesz zrobic?", "1");
        answer(*session, "Podaj nazwe pliku:", name);
        EXPECT_TRUE(session->waitForText(name + ".qzn"));
        return session;
    }
};

// Before: nothing. Keys: a paste of a no-break space, a-breve, Polish quotation marks, an emoji
// and the glyph of Escape followed by the answers that would leave without saving; then the same
// characters typed one at a time. After: the text as iconv transliterates it, saved and read back
// as it was typed, and a bell for every refused character.
TEST_F(TypedText, IsKeptAsTypedAndWhatCannotBeKeptRingsTheBell) {
    {
        auto session = newDocument("cytat");
        session->send(
            "100\u00a0km mam\u0103 \u201ecytat\u201d \u2026\U0001F600\u2190"
            "0N");
        ASSERT_TRUE(session->waitForText("100 km mam ,,cytat\" ...0N║")) << session->screenText();
        ASSERT_TRUE(session->waitForQuiet());
        EXPECT_GT(bellsIn(session->output()), 0u);
        EXPECT_EQ(session->row(FIRST_TEXT_ROW), "100 km mam ,,cytat\" ...0N║");

        for (const std::string refused : {"\u0103", "\U0001F600", "\u2190", "\u25d8", "\u266a"}) {
            const std::size_t before = bellsIn(session->output());
            session->send(refused);
            ASSERT_TRUE(session->waitForQuiet());
            EXPECT_EQ(bellsIn(session->output()), before + 1) << refused;
        }
        session->send("\u00a0\u20ac");
        ASSERT_TRUE(session->waitForText("...0N EUR║")) << session->screenText();
        leave(*session, "t");
    }
    const std::string text =
        "100\xc7km\xc7mam\xc7,,cytat\"\xc7...0N\xc7"
        "EUR";
    EXPECT_EQ(readFile("cytat.qzn"), "30 29 " + text + "\xba");
    auto session = start({"cytat.qzn"});
    ASSERT_TRUE(session->waitForText("100 km mam ,,cytat\" ...0N EUR║")) << session->screenText();
    EXPECT_EQ(session->row(FIRST_TEXT_ROW + 1), "");
    leave(*session);
}

// Before: nothing. Keys: glyphs of control bytes that are no key in the editor. After: they are
// text, as the same bytes typed with Ctrl are, and nothing rings.
TEST_F(TypedText, GlyphsOfBytesThatAreNoKeysAreText) {
    {
        auto session = newDocument("znaki");
        session->send("\u263a\u2665\u2192\x03\x1a");
        ASSERT_TRUE(session->waitForText("☺♥→♥→║")) << session->screenText();
        EXPECT_EQ(bellsIn(session->output()), 0u);
        leave(*session, "t");
    }
    EXPECT_EQ(readFile("znaki.qzn"), "6 5 \x01\x03\x1a\x03\x1a\xba");
}

}  // namespace

namespace {

// Decomposed letters (a letter and its combining mark, as macOS and some input methods send
// them), in one rule everywhere: pasted into the text, typed at the prompt and as the name of a
// file that the disk holds decomposed, which is opened and saved in place.
TEST_F(TypedText, DecomposedLettersAreThePrecomposedOnesEverywhere) {
    const std::string decomposedName = "z\u0307o\u0301\u0142w.qzn";
    writeFile(decomposedName, "2 1 x\xba");
    {
        auto session = start({decomposedName});
        ASSERT_TRUE(session->waitForText("\u017c\u00f3\u0142w.qzn")) << session->screenText();
        session->send("Z\u0307o\u0301\u0142c\u0301 e\u0301");
        ASSERT_TRUE(session->waitForText("x\u017b\u00f3\u0142\u0107 \u00e9\u2551"))
            << session->screenText();
        leave(*session, "t");
    }
    EXPECT_EQ(readFile(decomposedName), "8 7 x\xbd\xa2\x88\x86\xc7\x82\xba");
    EXPECT_FALSE(std::filesystem::exists("\u017c\u00f3\u0142w.qzn"));
    auto session = start();
    answer(*session, "Co chcesz zrobic?", "2");
    answer(*session, "Podaj nazwe pliku:", "z\u0307o\u0301\u0142w");
    ASSERT_TRUE(session->waitForText("x\u017b\u00f3\u0142\u0107 \u00e9\u2551"))
        << session->screenText();
    leave(*session);
}

}  // namespace
