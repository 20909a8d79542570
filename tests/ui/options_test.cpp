// The command line's options in the real program with no terminal: a usage error for what is no
// option, a document's text written out as plain text, and a new document made of a text file.
// Each case gives the arguments and what comes of them: the exit status, standard output and
// standard error whole, and the files left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <random>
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
        // LC_ALL fixes the character set, so that the UTF-8 texts and messages in the cases do not
        // depend on the locale of whoever runs the tests.
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // The program with `arguments`; its output and errors in `output` and `errors`.
    int run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> argv = {NUPO_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Written on every call, even when empty, so that no input is left over from an earlier
        // run in the same test.
        writeFile("input", input);
        const int status = runWithoutTerminal(argv, {"input", "output", "errors"});
        output = readFile("output");
        errors = readFile("errors");
        return status;
    }

    // The locale's variables for the runs that follow; LOCPATH is unset again by the test.
    static void useEnvironmentOf(const TestLocale& locale) {
        for (const std::string& entry : locale.environment()) {
            const std::size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
    }

    // Both hold the last run alone: a test that calls run() twice must check the first run's text
    // before the second call replaces it.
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
        UsageCase{"BeforeTheEndOfOptions", {"-x", "--", "a.qzn"}, "nieznana opcja -x"},
        UsageCase{"AShortOneWithAName",
                  {"-h", "a.qzn"},
                  "zle uzycie opcji --help, powinno byc: nupo --help"},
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
    std::string text;      // UTF-8
    std::string exported;  // what --export gives back; the text itself when empty
};

class RoundTrip : public Options, public testing::WithParamInterface<RoundTripCase> {};

// A text file that code page 852 can spell comes back byte for byte: its final newline ends its
// last line, and --export ends the last line with one.
TEST_P(RoundTrip, GivesBackTheTextByteForByte) {
    writeFile("t.txt", GetParam().text);
    ASSERT_EQ(run({"--import", "t.txt", "d.qzn"}), 0) << errors;
    EXPECT_EQ(output + errors, "");
    ASSERT_EQ(run({"--export", "d.qzn"}), 0) << errors;
    EXPECT_EQ(output, GetParam().exported.empty() ? GetParam().text : GetParam().exported);
    EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    testing::Values(RoundTripCase{"PolishLettersTabsAndLineBreaks",
                                  "Zaż\u00f3łć gęślą jaźń\tZAŻ\u00d3ŁĆ\nGĘŚLĄ\tJAŹŃ\n\n\tkoniec\n",
                                  ""},
                    RoundTripCase{"EndingWithAnEmptyLine", "pierwszy\ndrugi\n\n", ""},
                    RoundTripCase{"TheMarksOwnCharacter", "a \u2551 b\n", ""},
                    RoundTripCase{"AnEmptyLine", "\n", ""},
                    RoundTripCase{"WithoutAFinalNewlineGetsOne", "koniec", "koniec\n"},
                    RoundTripCase{"EmptyGetsOne", "", "\n"}),
    CaseName());

struct ImportCase : NamedCase {
    std::string text;
    int status;
    // Written as the byte count with the mark, the mark's index, then the bytes. An import puts
    // the mark last, so the index is one less than the count.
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
    // A refused import must leave no file at all, not even an empty or half-written one.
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
        ImportCase{"CrLfAsOneLineBreak", "a\r\nb\r\nc\r\n", 0,
                   "6 5 a\xff"
                   "b\xff"
                   "c\xba",
                   ""},
        ImportCase{"ALoneCrAsALineBreak", "a\rb\r\nc", 0,
                   "6 5 a\xff"
                   "b\xff"
                   "c\xba",
                   ""},
        ImportCase{"ALineAfterALoneCrCounted", "a\rb\U0001F600", 1, "",
                   "nupo: t.txt: wiersz 2: znak U+1F600 nie ma odpowiednika w stronie kodowej "
                   "852\n"},
        ImportCase{"OneFinalNewlineDropped", "a\n\n", 0, "3 2 a\xff\xba", ""},
        ImportCase{"DecomposedLettersAsTheirOwn", "z\u0307o\u0301\u0142w e\u0301", 0,
                   "7 6 \xbe\xa2\x88w\xc7\x82\xba", ""},
        ImportCase{"AMarkThatMakesNoLetterOfTheCodePage", "ok\nq\u0307\n", 1, "",
                   "nupo: t.txt: wiersz 2: znak U+0307 nie ma odpowiednika w stronie kodowej "
                   "852\n"},
        ImportCase{"ByteOrderMarkDropped", "\xef\xbb\xbfx", 0, "2 1 x\xba", ""},
        ImportCase{"ACharacterWithoutAnEquivalent", "a\nb\U0001F600c\n", 1, "",
                   "nupo: t.txt: wiersz 2: znak U+1F600 nie ma odpowiednika w stronie kodowej "
                   "852\n"},
        ImportCase{"ACharacterThatADocumentCannotKeep", "mam\u0103", 1, "",
                   "nupo: t.txt: wiersz 1: znak U+0103 nie ma odpowiednika w stronie kodowej "
                   "852\n"}),
    CaseName());

// Every line with a character that cannot be kept is named, once, up to ten; then how many more.
TEST_F(Options, ImportNamesEachLineThatItCannotKeep) {
    std::string text = "\U0001F600 i \u0103\n";
    for (int line = 2; line <= 13; ++line) {
        text += line == 5 ? "dobry\n" : "\u0219\n";
    }
    writeFile("t.txt", text);
    EXPECT_EQ(run({"--import", "t.txt", "d.qzn"}), 1);
    std::string expected =
        "nupo: t.txt: wiersz 1: znak U+1F600 nie ma odpowiednika w stronie kodowej 852\n";
    for (const int line : {2, 3, 4, 6, 7, 8, 9, 10, 11}) {
        expected += "nupo: t.txt: wiersz " + std::to_string(line) +
                    ": znak U+0219 nie ma odpowiednika w stronie kodowej 852\n";
    }
    expected += "nupo: t.txt: i dalsze wiersze z takimi znakami: 2\n";
    EXPECT_EQ(errors, expected);
    EXPECT_FALSE(std::filesystem::exists("d.qzn"));
}

// A document file of `cells` with the mark after them: a space stored as 0xC7, a line break as
// 0xFF.
std::string documentOf(const std::string& cells) {
    std::string file = std::to_string(cells.size() + 1) + " " + std::to_string(cells.size()) + " ";
    for (const char cell : cells) {
        file += cell == ' ' ? '\xc7' : cell == '\r' ? '\xff' : cell;
    }
    return file + '\xba';
}

// Every document whose cells a text file can carry, the mark at its end, comes back byte for
// byte: all 256 bytes but the newline (a line break in a text file), 0xC7 and 0xFF (the stored
// space and line break, which no loaded document holds).
TEST_F(Options, ExportThenImportGivesBackEveryDocumentItCanCarry) {
    std::string carried;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\n' && byte != 0xC7 && byte != 0xFF) {
            carried += static_cast<char>(byte);
        }
    }
    std::minstd_rand random(25);
    for (int round = 0; round < 40; ++round) {
        std::string cells(random() % 300, ' ');
        for (char& cell : cells) {
            cell = carried[random() % carried.size()];
        }
        if (round == 0) {
            cells = carried;
        }
        const std::string document = documentOf(cells);
        writeFile("d.qzn", document);
        ASSERT_EQ(run({"--export", "d.qzn"}), 0) << errors;
        writeFile("t.txt", output);
        std::filesystem::remove("e.qzn");
        ASSERT_EQ(run({"--import", "t.txt", "e.qzn"}), 0) << errors;
        ASSERT_EQ(readFile("e.qzn"), document) << "round " << round;
    }
}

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

// The short options are the long ones, and after "--" a name that begins with '-' is a name.
TEST_F(Options, ShortFormsAndTheEndOfOptions) {
    ASSERT_EQ(run({"--help"}), 0);
    const std::string help = output;
    EXPECT_EQ(run({"-h"}), 0);
    EXPECT_EQ(output, help);
    EXPECT_NE(help.find("po -- kazdy argument to nazwa (nupo -- -x)"), std::string::npos) << help;
    ASSERT_EQ(run({"--version"}), 0);
    const std::string version = output;
    EXPECT_EQ(run({"-V"}), 0);
    EXPECT_EQ(output, version);
    writeFile("-x.qzn", "2 1 x\xba");
    EXPECT_EQ(run({"--export", "--", "-x.qzn"}), 0) << errors;
    EXPECT_EQ(output, "x\n");
    EXPECT_EQ(run({"--import", "-", "--", "-y.qzn"}, "y"), 0) << errors;
    EXPECT_EQ(readFile("-y.qzn"), "2 1 y\xba");
}

// A manual page's text as its reader sees it, near enough: no requests, "\-" as "-", one space
// for every line end, letters in lower case.
std::string pageText(const std::string& page) {
    std::string text;
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        end = end == std::string::npos ? page.size() : end;
        std::string line = page.substr(start, end - start);
        if (!line.empty() && line[0] == '.') {
            const std::size_t space = line.find(' ');
            line = space == std::string::npos ? "" : line.substr(space + 1);
        }
        text += line + ' ';
        start = end + 1;
    }
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\\-") == 0) {
            continue;  // the dash itself follows
        }
        if (text[at] != '"') {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        }
    }
    return plain;
}

// The Polish manual page says what --help says, in its words, and both pages name every option.
TEST_F(Options, TheManualPagesSayWhatTheUsageSays) {
    ASSERT_EQ(run({"--help"}), 0);
    const std::string polish = pageText(readFile(NUPO_DOCS "/nupo.pl.1"));
    const std::string english = pageText(readFile(NUPO_DOCS "/nupo.1"));
    for (const std::string words :
         {"bez argumentu program zaczyna od menu glownego", "otwiera sie od razu, pod ta nazwa",
          "bez dopisywania .qzn", "kazdy argument to nazwa", "nupo -- -x",
          "w zestawie znakow terminala, bez kursora, z nowym wierszem na koncu",
          "znak spoza zestawu zastepuje podobny", "standardowe wyjscie bledow",
          "nigdy w miejsce pliku", "znak spoza strony kodowej 852 staje sie odpowiednikiem",
          "to blad z jego wierszami", "litera ze znakiem laczacym", "menu 2 i cala nazwa",
          "w miejsce dokumentu", "notatki.qzn.save", "2 s po ostatnim klawiszu",
          "przy ciaglym pisaniu co 30 s",
          "zmieniony na dysku od otwarcia lub zapisu zastapi zapis tylko po pytaniu"}) {
        std::string help = output;
        for (char& letter : help) {
            letter = letter == '\n' ? ' ' : static_cast<char>(std::tolower(letter));
        }
        EXPECT_NE(help.find(words), std::string::npos) << words;
        EXPECT_NE(polish.find(words), std::string::npos) << words;
    }
    for (const std::string option : {"-h", "--help", "-v", "--version", "--export", "--import"}) {
        EXPECT_NE(polish.find(option), std::string::npos) << option;
        EXPECT_NE(english.find(option), std::string::npos) << option;
    }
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
    useEnvironmentOf(latin2);
    // z with dot above, o with acute and a line end, in ISO-8859-2.
    writeFile("t.txt", "\xbf\xf3\n");
    const int imported = run({"--import", "t.txt", "d.qzn"});
    // The last byte would begin a character of two bytes in UTF-8; in Latin-2 it is a letter.
    writeFile("c.txt", "abc\xc5");
    const int cutShort = run({"--import", "c.txt", "c.qzn"});
    const int exported = run({"--export", "d.qzn"});
    unsetenv("LOCPATH");
    EXPECT_EQ(imported, 0);
    EXPECT_EQ(readFile("d.qzn"), "3 2 \xbe\xa2\xba");
    EXPECT_EQ(cutShort, 0) << errors;
    EXPECT_EQ(readFile("c.qzn"), "5 4 abc\x91\xba");
    EXPECT_EQ(exported, 0) << errors;
    EXPECT_EQ(output, "\xbf\xf3\n");
}

// What Latin-2 lacks is written as the look-alike that the terminal shows, and each line with
// one is told: never a silent question mark.
TEST_F(Options, InALatin2LocaleWhatTheSetLacksIsALookAlikeAndTold) {
    const TestLocale latin2("pl_PL", "ISO-8859-2");
    if (!latin2.available()) {
        GTEST_SKIP() << latin2.reason();
    }
    useEnvironmentOf(latin2);
    // The mark's character, a shade and a heart (byte 3) on the first line, a Polish letter and a
    // dark shade on the third.
    writeFile("d.qzn", documentOf("a\xba\xb0\x03\r\r\xa5\xb2"));
    const int exported = run({"--export", "d.qzn"});
    unsetenv("LOCPATH");
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(output, "a|#\x03\n\n\xb1#\n");
    EXPECT_EQ(errors,
              "nupo: d.qzn: wiersz 1: znaku U+2551 nie ma w zestawie znakow ISO-8859-2, zapisano "
              "go jako |\n"
              "nupo: d.qzn: wiersz 3: znaku U+2593 nie ma w zestawie znakow ISO-8859-2, zapisano "
              "go jako #\n");
}

}  // namespace
