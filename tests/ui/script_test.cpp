// The real program with no terminal at all, driven by a script: the words and then the keys come
// from standard input in order, and the screens go to standard output as the program writes
// them. Each case gives the input, then the exit status, what standard error says and the file
// that is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// The byte that ends a word stays unread, so the space after "a" is the editor's first key; only
// the line end that ended a word's line is no key (a later one is a byte of the text).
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
                               "Dokumentu nie zapisano; tekst jest w pliku a.qzn.save\n",
                               "a.qzn.save", SPACE_B_C},
                    ScriptCase{"EndsAtTheMainMenu", "", 1, "", "", ""},
                    ScriptCase{"TheTextOnTheLineAfterTheName", "1\nb\nbc", 1,
                               "Dokumentu nie zapisano; tekst jest w pliku b.qzn.save\n",
                               "b.qzn.save", "3 2 bc\xba"},
                    ScriptCase{"ALineBreakInTheTextAfterTheName",
                               "1\nb\nx\ny" + ESC + "1\n0\nn\n0\n", 0, "", "b.qzn", "4 3 x\ny\xba"},
                    ScriptCase{"TheTextOnTheLineAfterTheNameEndedByCrLf", "1\r\nb\r\nbc", 1,
                               "Dokumentu nie zapisano; tekst jest w pliku b.qzn.save\n",
                               "b.qzn.save", "3 2 bc\xba"}),
    CaseName());

class ScriptStreams : public ScratchDirectoryTest {};

// The program's own wake-up pipe would take descriptor 0, and it would wait on itself for keys.
TEST_F(ScriptStreams, AClosedStandardInputIsAnEmptyInput) {
    StandardFiles files{"", "output", "errors"};
    files.inputClosed = true;
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH}, files), 1);
    EXPECT_EQ(readFile("output").substr(0, screen::mainMenu().size()), screen::mainMenu());
    EXPECT_EQ(readFile("errors"), "");
}

// A line longer than the output's buffer goes out in one piece, after the header held before it.
TEST_F(ScriptStreams, ALongLineComesAfterTheBytesBeforeIt) {
    const std::string line(100000, 'a');
    writeFile("d.qzn", "100001 100000 " + line + "\xba");
    writeFile("input", "");
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH, "d.qzn"}, {"input", "output", "errors"}), 1);
    const std::string expected = screen::editor("d.qzn", line + "\xba");
    EXPECT_TRUE(readFile("output").compare(0, expected.size(), expected) == 0);
}

using Clock = std::chrono::steady_clock;

// One end of the FIFO `name`, opened without waiting for the other: -1 when the other end is not
// open within the run's time.
int openFifo(const std::string& name, int flags) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(RUN_TIMEOUT_MS);
    for (;;) {
        const int fd = open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || Clock::now() > deadline) {
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void writeTo(int fd, const std::string& bytes) {
    if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "the FIFO did not take " << bytes;
    }
}

// Whether the program has written `text` to the FIFO `fd` within the run's time.
bool readUntil(int fd, const std::string& text) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(RUN_TIMEOUT_MS);
    std::string received;
    while (received.find(text) == std::string::npos && Clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        char bytes[4096];
        if (poll(&readable, 1, 10) > 0) {
            const ssize_t count = read(fd, bytes, sizeof bytes);
            received.append(bytes, static_cast<std::size_t>(count > 0 ? count : 0));
        }
    }
    return received.find(text) != std::string::npos;
}

// Standard input a pipe that is written in two pieces: a word cut between them is one word, and
// the keys after it follow.
TEST_F(ScriptStreams, AWordThatComesInTwoPiecesIsOneWord) {
    ASSERT_EQ(mkfifo("input", 0600), 0);
    std::thread writer([] {
        const int input = openFifo("input", O_WRONLY);
        writeTo(input, "1 no");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeTo(input, "tatki\nabc");
        close(input);
    });
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH}, {"input", "output", "errors"}), 1);
    writer.join();
    EXPECT_EQ(readFile("notatki.qzn.save"), "4 3 abc\xba");
}

// Standard output a pipe whose reader goes away while the document is edited: SIGPIPE must not end
// the program, and a program that can show nothing any more ends as at the end of its input,
// keeping the text, though its standard input stays open.
TEST_F(ScriptStreams, AClosedPipeAsStandardOutputEndsTheProgramWithTheTextKept) {
    ASSERT_EQ(mkfifo("input", 0600), 0);
    ASSERT_EQ(mkfifo("output", 0600), 0);
    std::atomic<bool> ended = false;
    std::atomic<bool> outputClosed = false;
    std::thread reader([&] {
        const int output = openFifo("output", O_RDONLY);
        EXPECT_TRUE(readUntil(output, "a.qzn"));
        close(output);
        outputClosed = true;
    });
    std::thread writer([&] {
        const int input = openFifo("input", O_WRONLY);
        writeTo(input, "1 a bc");
        while (!outputClosed && !ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writeTo(input, "x");
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(input);
    });
    EXPECT_EQ(runWithoutTerminal({NUPO_PATH}, {"input", "output", "errors"}), 1);
    ended = true;
    reader.join();
    writer.join();
    EXPECT_EQ(readFile("a.qzn.save"), "5 4 \xc7" + std::string("bcx\xba"));
}

}  // namespace
