// The command line's options in the real program with no terminal: a usage error for what is no
// option, a document's text written out as plain text, and a new document made of a text file.
// Each case gives the arguments and what comes of them: the exit status, standard output and
// standard error whole, and the files left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/run_without_terminal.h"
#include "tests/support/test_locale.h"
#include "ui_test_support.h"

namespace {

class Options : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // The program with `arguments`; its output and errors in `output` and `errors`.
    int run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> argv = {NUPO_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        writeFile("input", input);
        const int status = runWithoutTerminal(argv, {"input", "output", "errors"});
        output = readFile("output");
        errors = readFile("errors");
        return status;
    }

    std::string output;
    std::string errors;
};

struct UsageCase : NamedCase {
    std::vector<std::string> arguments;
    std::string errors;
};

class UsageError : public Options, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageError, IsToldOnStandardErrorWithStatusTwo) {
    EXPECT_EQ(run(GetParam().arguments), 2);
    EXPECT_EQ(errors, "nupo: " + GetParam().errors + "\nWiecej: nupo --help\n");
    EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    testing::Values(
        UsageCase{"AMistypedOption", {"--hlep"}, "nieznana opcja --hlep"},
        UsageCase{"AShortOne", {"-x"}, "nieznana opcja -x"},
        UsageCase{"AfterAName", {"a.qzn", "-x"}, "nieznana opcja -x"},
        UsageCase{"ItsControlBytesShownAsQuestionMarks", {"-\x1b[2J"}, "nieznana opcja -?[2J"},
        UsageCase{"TwoOptions",
                  {"--help", "--version"},
                  "zle uzycie opcji --help, powinno byc: nupo --help"},
        UsageCase{"ExportWithoutItsDocument",
                  {"--export"},
                  "zle uzycie opcji --export, powinno byc: nupo --export DOKUMENT"},
        UsageCase{"ExportOfTwo",
                  {"--export", "a", "b"},
                  "zle uzycie opcji --export, powinno byc: nupo --export DOKUMENT"},
        UsageCase{"ExportAfterAName",
                  {"a", "--export", "b"},
                  "zle uzycie opcji --export, powinno byc: nupo --export DOKUMENT"},
        UsageCase{"ExportOfAnOption",
                  {"--export", "--help"},
                  "zle uzycie opcji --export, powinno byc: nupo --export DOKUMENT"},
        UsageCase{"ImportWithoutItsDocument",
                  {"--import", "t.txt"},
                  "zle uzycie opcji --import, powinno byc: nupo --import TEKST DOKUMENT"}),
    CaseName());

struct RoundTripCase : NamedCase {
    std::string text;  // UTF-8
};

class RoundTrip : public Options, public testing::WithParamInterface<RoundTripCase> {};

// A text that code page 852 can spell comes back byte for byte.
TEST_P(RoundTrip, GivesBackTheTextByteForByte) {
    writeFile("t.txt", GetParam().text);
    ASSERT_EQ(run({"--import", "t.txt", "d.qzn"}), 0) << errors;
    EXPECT_EQ(output + errors, "");
    ASSERT_EQ(run({"--export", "d.qzn"}), 0) << errors;
    EXPECT_EQ(output, GetParam().text);
    EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    testing::Values(RoundTripCase{"PolishLettersTabsAndLineBreaks",
                                  "Zaż\u00f3łć gęślą jaźń\tZAŻ\u00d3ŁĆ\nGĘŚLĄ\tJAŹŃ\n\n\tkoniec"},
                    RoundTripCase{"EndingWithALineBreak", "pierwszy\ndrugi\n"},
                    RoundTripCase{"TheMarksOwnCharacter", "a \u2551 b"},
                    RoundTripCase{"Empty", ""}),
    CaseName());

struct ImportCase : NamedCase {
    std::string text;
    int status;
    std::string document;  // the document's bytes; none made when empty
    std::string errors;
};

class Import : public Options, public testing::WithParamInterface<ImportCase> {};

TEST_P(Import, MakesTheDocumentOrNamesTheLine) {
    const ImportCase& import = GetParam();
    writeFile("t.txt", import.text);
    EXPECT_EQ(run({"--import", "t.txt", "d.qzn"}), import.status);
    EXPECT_EQ(errors, import.errors);
    EXPECT_EQ(output, "");
    EXPECT_EQ(std::filesystem::exists("d.qzn"), !import.document.empty());
    if (!import.document.empty()) {
        EXPECT_EQ(readFile("d.qzn"), import.document);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Import,
    testing::Values(
        ImportCase{"TheMarkAtTheEnd", "a\tb\nc", 0,
                   "6 5 a\tb\xff"
                   "c\xba",
                   ""},
        ImportCase{"ANoBreakSpaceAsASpace", "100\u00a0km", 0, "7 6 100\xc7km\xba", ""},
        ImportCase{"WhatHasAnEquivalentAsThat", "\u201ex\u201d \u2013 \u2026", 0,
                   "11 10 ,,x\"\xc7-\xc7...\xba", ""},
        ImportCase{"AConsoleGlyphAsTheCharacterItIs", "\u2192", 0, "3 2 ->\xba", ""},
        ImportCase{"CrLfAsOneLineBreak", "a\r\nb\r\n", 0,
                   "5 4 a\xff"
                   "b\xff\xba",
                   ""},
        ImportCase{"ALoneCrAsALineBreak", "a\rb\r\nc", 0,
                   "6 5 a\xff"
                   "b\xff"
                   "c\xba",
                   ""},
        ImportCase{"ALineAfterALoneCrCounted", "a\rb\U0001F600", 1, "",
                   "nupo: t.txt: wiersz 2: znak U+1F600 nie ma odpowiednika w stronie kodowej "
                   "852\n"},
        ImportCase{"ByteOrderMarkDropped", "\xef\xbb\xbfx", 0, "2 1 x\xba", ""},
        ImportCase{"ACharacterWithoutAnEquivalent", "a\nb\U0001F600c\n", 1, "",
                   "nupo: t.txt: wiersz 2: znak U+1F600 nie ma odpowiednika w stronie kodowej "
                   "852\n"},
        ImportCase{"ACharacterThatADocumentCannotKeep", "mam\u0103", 1, "",
                   "nupo: t.txt: wiersz 1: znak U+0103 nie ma odpowiednika w stronie kodowej "
                   "852\n"}),
    CaseName());

TEST_F(Options, ImportNeverReplacesAFileNorMakesOneThatTheEditorCannotOpen) {
    writeFile("d.qzn", "stary");
    EXPECT_EQ(run({"--import", "-", "d.qzn"}, "nowy"), 1);
    EXPECT_EQ(errors, "nupo: d.qzn: plik juz istnieje i nie zostanie zastapiony\n");
    EXPECT_EQ(readFile("d.qzn"), "stary");
    EXPECT_EQ(run({"--import", "-", "e.qzn"}, "nowy"), 0);
    EXPECT_EQ(readFile("e.qzn"), "5 4 nowy\xba");
    EXPECT_EQ(run({"--import", "brak.txt", "f.qzn"}), 1);
    EXPECT_EQ(errors, "nupo: brak.txt: nie mozna przeczytac pliku\n");
    EXPECT_FALSE(std::filesystem::exists("f.qzn"));
    std::filesystem::create_directory("katalog");
    EXPECT_EQ(run({"--import", "katalog", "f.qzn"}), 1);
    EXPECT_EQ(errors, "nupo: katalog: nie mozna przeczytac pliku\n");
    EXPECT_FALSE(std::filesystem::exists("f.qzn"));
    // A name that the editor could not open.
    EXPECT_EQ(run({"--import", "-", "\u20ac.qzn"}, "nowy"), 1);
    EXPECT_EQ(errors, "nupo: \u20ac.qzn: nazwa ma znak spoza strony kodowej 852\n");
    EXPECT_FALSE(std::filesystem::exists("\u20ac.qzn"));
}

TEST_F(Options, ExportRefusesWhatIsNoDocumentAndTellsAFailedWrite) {
    EXPECT_EQ(run({"--export", "brak.qzn"}), 1);
    EXPECT_EQ(errors, "nupo: brak.qzn: nie mozna otworzyc pliku\n");
    writeFile("t.txt", "zwykly tekst\n");
    EXPECT_EQ(run({"--export", "t.txt"}), 1);
    EXPECT_EQ(errors, "nupo: t.txt: to nie jest dokument Nupo Text\n");
    EXPECT_EQ(output, "");
    writeFile("d.qzn", "2 1 x\xba");
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH, "--export", "d.qzn"}, {"", "/dev/full", "errors"}), 1);
}

// The terminal's character set is the locale's: a Latin-2 text is read as Latin-2, and the text
// is written out in it.
TEST_F(Options, InALatin2LocaleTheTextIsLatin2BothWays) {
    const TestLocale latin2("pl_PL", "ISO-8859-2");
    if (!latin2.available()) {
        GTEST_SKIP() << latin2.reason();
    }
    for (const std::string& entry : latin2.environment()) {
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // z with dot above, o with acute and a line end, in ISO-8859-2.
    writeFile("t.txt", "\xbf\xf3\n");
    const int imported = run({"--import", "t.txt", "d.qzn"});
    // The last byte would begin a character of two bytes in UTF-8; in Latin-2 it is a letter.
    writeFile("c.txt", "abc\xc5");
    const int cutShort = run({"--import", "c.txt", "c.qzn"});
    const int exported = run({"--export", "d.qzn"});
    unsetenv("LOCPATH");
    EXPECT_EQ(imported, 0);
    EXPECT_EQ(readFile("d.qzn"), "4 3 \xbe\xa2\xff\xba");
    EXPECT_EQ(cutShort, 0) << errors;
    EXPECT_EQ(readFile("c.qzn"), "5 4 abc\x91\xba");
    EXPECT_EQ(exported, 0) << errors;
    EXPECT_EQ(output, "\xbf\xf3\n");
}

}  // namespace
