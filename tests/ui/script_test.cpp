// The real program with no terminal at all, driven by a script: the words and then the keys come
// from standard input in order, and the screens go to standard output as the program writes
// them. Each case gives the input, then the exit status, what standard error says and the file
// that is left.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_without_terminal.h"
#include "ui_test_support.h"

namespace {

struct ScriptCase : NamedCase {
    std::string input;
    int status;
    std::string errors;  // standard error, all of it
    std::string file;    // the file the run leaves, and its bytes
    std::string bytes;
};

class Script : public ScratchDirectoryTest, public testing::WithParamInterface<ScriptCase> {};

// The byte that ends a word stays unread, so the space after "a" is the editor's first key.
TEST_P(Script, TakesWordsThenKeysFromStandardInput) {
    const ScriptCase& script = GetParam();
    writeFile("input", script.input);
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH}, {"input", "output", "errors"}), script.status);
    EXPECT_EQ(readFile("errors"), script.errors);
    EXPECT_EQ(readFile("output").substr(0, screen::mainMenu().size()), screen::mainMenu());
    if (!script.file.empty()) {
        EXPECT_EQ(readFile(script.file), script.bytes);
    }
}

const std::string ESC = "\x1b";
// A space, b, c and the mark, as the document file holds them.
const std::string SPACE_B_C = "4 3 \xc7" + std::string("bc\xba");

INSTANTIATE_TEST_SUITE_P(
    Inputs, Script,
    testing::Values(ScriptCase{"SavesAndEnds", "1 a bc" + ESC + "0 t 0", 0, "", "a.qzn", SPACE_B_C},
                    ScriptCase{"EndsInTheEditorAndKeepsTheText", "1 a bc", 1,
                               "Tekst zapisano w pliku a.qzn.save\n", "a.qzn.save", SPACE_B_C},
                    ScriptCase{"EndsAtTheMainMenu", "", 1, "", "", ""}),
    CaseName());

}  // namespace
