/*
 * Runs the whole program inside the test process, from the main menu or a document given as an
 * argument to its exit status. Each script has two separate inputs: keys go to the editor and to
 * the waits after a message, words to the menus, the name prompt and the save question. The
 * screens drawn are compared whole with a string put together from the screen functions. A script
 * must lead back to the main menu and answer it with 0, because input that runs out ends the
 * process itself.
 */
#include "ui/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_test_support.h"

namespace {

const std::string ESC = "\x1b";
const std::string MARK = "\xba";
const std::string MENU = screen::mainMenu();
const std::string PROMPT = screen::PROMPT;
const std::string WRONG = screen::WRONG_ANSWER;
const std::string QUESTION = screen::QUESTION;

// An editor run on an empty document that is left at once: Escape, then 0 and n.
std::string emptyRunOf(const std::string& name) {
    // An empty document shows as the mark alone. The main menu drawn afterwards is not included,
    // so callers add it.
    return screen::editor(name, MARK) + screen::fileMenu(name) + QUESTION;
}

struct ProgramCase : NamedCase {
    std::vector<std::string> arguments;  // after the program's own name
    std::string keys;
    std::string words;
    std::string output;
};

class Program : public ScratchDirectoryTest, public testing::WithParamInterface<ProgramCase> {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        // There is no "notatki.qzn", so creating by that name must give an empty text and not this
        // x. "list.qzn.qzn" is there without a "list.qzn", so opening "list.qzn" works only if the
        // extension is added once more.
        writeFile("notatki", "2 1 x\xba");
        writeFile("list.qzn.qzn", "1 0 \xba");
        writeFile("\xe6\x97\xa5", "1 0 \xba");
    }
};

TEST_P(Program, AnswersByTheFirstByteAndEndsWithZeroOnlyAfterZero) {
    const ProgramCase& run = GetParam();
    // The pointers refer to strings that the case owns, which outlive the call. No null pointer
    // follows the last one, so the count passed along is the only end of the list.
    std::vector<const char*> argv = {"nupo"};
    for (const std::string& argument : run.arguments) {
        argv.push_back(argument.c_str());
    }
    // Not a status that the test accepts, so it cannot pass without runProgram having returned 0.
    int status = -1;
    const std::string output = runScripted(run.keys, run.words, [&] {
        status = runProgram(static_cast<int>(argv.size()), argv.data());
    });
    EXPECT_EQ(output, run.output);
    EXPECT_EQ(status, 0);
}

// In "1 a 0 n 0" the words choose a new document, name it, leave the file menu, refuse to save and
// end the program. In "2 moj plik 0" the name is only "moj"; its failed opening takes one key,
// then "plik" is a wrong answer to the menu and takes the second.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, Program,
    testing::Values(
        ProgramCase{"ZeroEnds", {}, "", "0", MENU}, ProgramCase{"ZeroXEnds", {}, "", "0x", MENU},
        ProgramCase{"ZeroOneEnds", {}, "", "01", MENU},
        ProgramCase{"WrongAnswersWaitForOneKeyEach",
                    {},
                    "kkk",
                    "-1 3 x 0",
                    MENU + WRONG + MENU + WRONG + MENU + WRONG + MENU},
        ProgramCase{"OneCreates", {}, ESC, "1 a 0 n 0", MENU + PROMPT + emptyRunOf("a.qzn") + MENU},
        ProgramCase{
            "TwelveCreates", {}, ESC, "12 a 0 n 0", MENU + PROMPT + emptyRunOf("a.qzn") + MENU},
        ProgramCase{
            "OneAbcCreates", {}, ESC, "1abc a 0 n 0", MENU + PROMPT + emptyRunOf("a.qzn") + MENU},
        ProgramCase{"OneAndTheNameOnOneLine",
                    {},
                    ESC,
                    "1 notatki\n0 n\n0",
                    MENU + PROMPT + emptyRunOf("notatki.qzn") + MENU},
        ProgramCase{"LeadingSpacesThenTwoOpens",
                    {},
                    "k",
                    "   2 a 0",
                    MENU + PROMPT + screen::BAD_NAME + MENU},
        ProgramCase{"TheExtensionIsAlwaysAdded",
                    {},
                    ESC,
                    "2 list.qzn 0 n 0",
                    MENU + PROMPT + emptyRunOf("list.qzn.qzn") + MENU},
        ProgramCase{"ANameEndsAtASpaceAndTheRestAnswersTheMenu",
                    {},
                    "kk",
                    "2 moj plik 0",
                    MENU + PROMPT + screen::BAD_NAME + MENU + WRONG + MENU},
        ProgramCase{
            "OneArgumentOpensAtOnceWithNoExtension",
            {"notatki"},
            ESC,
            "0 n 0",
            screen::editor("notatki", "x" + MARK) + screen::fileMenu("notatki") + QUESTION + MENU},
        ProgramCase{"AnArgumentThatCannotBeOpened", {"brak"}, "k", "0", screen::BAD_NAME + MENU},
        ProgramCase{"TwoArgumentsAreIgnored", {"notatki", "notatki"}, "", "0", MENU},
        // A name that code page 852 cannot write is refused even when such a file exists.
        ProgramCase{"AnArgumentWithNoCodePageFormIsABadName",
                    {"\xe6\x97\xa5"},
                    "k",
                    "0",
                    screen::BAD_NAME + MENU}),
    CaseName());

class ProgramNames : public ScratchDirectoryTest {};

// Names are code page 852 inside the program and UTF-8 on the disk, both ways.
TEST_F(ProgramNames, AreConvertedWhereTheyMeetTheFileSystem) {
    writeFile("\xc5\xbc\xc3\xb3\xc5\x82w", "2 1 x\xba");
    const std::string argument = "\xc5\xbc\xc3\xb3\xc5\x82w";
    const char* argv[] = {"nupo", argument.c_str()};
    const std::string typed = "\xbe\xa2\x88w";
    // The argument's document gets z after its x and is saved by "0 t"; then 1 makes a new one
    // under the typed name, which gets y and is saved the same way, and the last 0 ends the
    // program.
    const std::string output = runScripted("z" + ESC + "y" + ESC, "0 t 1 " + typed + " 0 t 0",
                                           [&] { EXPECT_EQ(runProgram(2, argv), 0); });
    // The first screen ends where the next form feed begins; searching from index 1 passes over
    // one at the very start.
    EXPECT_EQ(output.substr(0, output.find('\f', 1)), screen::editor(typed, "x" + MARK));
    // The argument names its file exactly, while the typed name gets the extension, so the two
    // texts end up in two files.
    EXPECT_EQ(readFile("\xc5\xbc\xc3\xb3\xc5\x82w"), "3 2 xz\xba");
    EXPECT_EQ(readFile("\xc5\xbc\xc3\xb3\xc5\x82w.qzn"), "2 1 y\xba");
}

TEST(AskFileName, AppendsTheExtensionToTheWord) {
    std::string name;
    const std::string output = runScripted("", "notatki", [&] { name = askFileName(); });
    EXPECT_EQ(output, PROMPT);
    EXPECT_EQ(name, "notatki.qzn");
    EXPECT_EQ(FILE_EXTENSION, ".qzn");
}

}  // namespace
