// The real program with no terminal at all, driven by a script: the words and then the keys come
// from standard input in order, and the screens go to standard output as the program writes
// them. Each case gives the input, then the exit status, what standard error says and the file
// that is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ui_test_support.h"

namespace {

struct ScriptCase : NamedCase {
    std::string input;
    int status;
    std::string errors;  // standard error, all of it
    std::string file;    // the file the run leaves, and its bytes
    std::string bytes;
};

class Script : public ScratchDirectoryTest, public testing::WithParamInterface<ScriptCase> {
  protected:
    // Runs the program in a session of its own, so that it has no controlling terminal even when
    // the tests run in one. -1 when it had to be killed.
    static int run() {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "input", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, "errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        char program[] = NUPO_PATH;
        char* argv[] = {program, nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, program, &files, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            return -1;
        }
        return waitUpTo10Seconds(child);
    }

    static int waitUpTo10Seconds(pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The byte that ends a word stays unread, so the space after "a" is the editor's first key.
TEST_P(Script, TakesWordsThenKeysFromStandardInput) {
    const ScriptCase& script = GetParam();
    writeFile("input", script.input);
    EXPECT_EQ(run(), script.status);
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
