// The real program on terminals of different character sets, chosen as the user's locale names
// them: a Latin-2 (ISO-8859-2) terminal is sent Latin-2, with look-alikes for what it lacks, and
// its typed letters and answers are read as Latin-2; the C and POSIX locales, and a locale that
// is not there, keep UTF-8.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"
#include "tests/support/test_locale.h"

namespace {

// Zażółć, the mark, ╔═╗, a line end, then ♥ → ą (Ctrl-C, Ctrl-Z): the mark and box drawing that
// Latin-2 lacks, and letters that it has.
const std::string DOCUMENT = "14 6 Za\xbe\xa2\x88\x86\xba\xc9\xcd\xbb\xff\x03\x1a\xa5";

class CharacterSet : public EndToEnd {
  protected:
    // Made on first use: compiling it takes localedef half a second.
    static const TestLocale& latin2() {
        if (madeLatin2 == nullptr) {
            madeLatin2 = new TestLocale("pl_PL", "ISO-8859-2");
        }
        return *madeLatin2;
    }
    static void TearDownTestSuite() {
        delete madeLatin2;
        madeLatin2 = nullptr;
    }

    // The program on a terminal of `characterSet` (empty: UTF-8) in a locale of `environment`.
    std::unique_ptr<TerminalSession> startIn(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment,
                                             const std::string& characterSet) {
        SessionOptions options;
        options.environment = environment;
        options.characterSet = characterSet;
        return start(arguments, options);
    }

    static TestLocale* madeLatin2;
};

TestLocale* CharacterSet::madeLatin2 = nullptr;

struct ShownCase : NamedCase {
    std::string locale;  // LC_ALL; "pl_PL.ISO-8859-2" is made for the test where it is missing
    std::string characterSet;
    std::vector<std::string> rows;  // the text's rows
};

class CharacterSetShown : public CharacterSet, public testing::WithParamInterface<ShownCase> {};

// Before: the document. Keys: none, it is opened from the command line.
TEST_P(CharacterSetShown, TheTextAndTheMarkInTheLocalesCharacterSet) {
    const ShownCase& shown = GetParam();
    std::vector<std::string> environment = {"LC_ALL=" + shown.locale};
    if (shown.locale == "pl_PL.ISO-8859-2") {
        if (!latin2().available()) {
            GTEST_SKIP() << latin2().reason();
        }
        environment = latin2().environment();
    }
    writeFile("dokument.qzn", DOCUMENT);
    auto session = startIn({"dokument.qzn"}, environment, shown.characterSet);
    ASSERT_TRUE(session->waitForText(shown.rows.back())) << session->screenText();
    EXPECT_EQ(session->row(5), std::string(34, ' ') + "dokument.qzn");
    for (std::size_t row = 0; row < shown.rows.size(); ++row) {
        EXPECT_EQ(session->row(FIRST_TEXT_ROW + static_cast<int>(row)), shown.rows[row]);
    }
}

const std::vector<std::string> UTF8_ROWS = {"Zażółć║╔═╗", "♥→ą"};

INSTANTIATE_TEST_SUITE_P(
    Locales, CharacterSetShown,
    testing::Values(ShownCase{"Latin2", "pl_PL.ISO-8859-2", "ISO-8859-2", {"Zażółć|+-+", "*>ą"}},
                    ShownCase{"C", "C", "", UTF8_ROWS}, ShownCase{"Posix", "POSIX", "", UTF8_ROWS},
                    ShownCase{"Utf8", "C.UTF-8", "", UTF8_ROWS},
                    ShownCase{"AMissingLocale", "xx_XX.ISO-8859-2", "", UTF8_ROWS}),
    CaseName());

// Before: nothing. Keys on a Latin-2 terminal: a new document named żółw, ą, ę, Left, Ś, then in
// one piece, typed ahead of the screens: Escape, a save on the way out, and the document opened
// again by its name. After: the name in UTF-8 on the disk, the text in code page 852, and
// nothing but Latin-2 sent to the terminal.
TEST_F(CharacterSet, Latin2LettersAreTypedAndAnswered) {
    if (!latin2().available()) {
        GTEST_SKIP() << latin2().reason();
    }
    auto session = startIn({}, latin2().environment(), "ISO-8859-2");
    answer(*session, "Co chcesz zrobic?", "1");
    answer(*session, "Podaj nazwe pliku:", "żółw");
    ASSERT_TRUE(session->waitForText("żółw.qzn")) << session->screenText();
    session->send("ąę" + LEFT + "Ś");
    ASSERT_TRUE(session->waitForText("ąŚ|ę")) << session->screenText();
    session->send(ESC + "0" + ENTER + "t" + ENTER + "2" + ENTER + "żółw" + ENTER);
    // Cleared again at once by the editor: looked for in what was sent.
    ASSERT_TRUE(waitForOutput(*session, "Podaj nazwe pliku: \xbf\xf3\xb3w")) << session->output();
    ASSERT_TRUE(session->waitForText("ąŚ|ę")) << session->screenText();
    session->send(ESC);
    answer(*session, "Witam w MENU pliku żółw.qzn!", "0");
    answer(*session, "Czy chcesz zapisac? (T/N):", "n");
    answer(*session, "Witaj w Nupo Text 0.2!", "0");
    ASSERT_TRUE(session->waitForExit()) << session->screenText();
    EXPECT_EQ(session->exitCode(), 0);
    EXPECT_EQ(readFile("\u017c\u00f3\u0142w.qzn"), "4 2 \xa5\x97\xba\xa9");
    EXPECT_NE(session->output().find("\xbf\xf3\xb3w.qzn"), std::string::npos);
    EXPECT_EQ(session->output().find("\u017c"), std::string::npos);
}

}  // namespace
