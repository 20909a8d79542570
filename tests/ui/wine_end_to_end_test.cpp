// The Windows program (nupo.exe, cross-built) run under Wine, in the Windows build's prefix, beside
// the Linux program: in a pseudo-terminal, where Wine gives it a console whose screen libvterm
// reads, and with a script on standard input, where the document it leaves must be the Linux
// program's byte for byte.
//
// Skipped, saying why, where Wine or the Windows build is missing. What Wine's console in a
// terminal does differently from a Windows console: it leaves the terminal's signal keys on, so
// that Ctrl-C arrives as a console break (CTRL_C_EVENT) and not as a typed key; it hands a lone
// Escape on only once no more of a sequence follows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end_fixture.h"
#include "harness/document_writer.h"
#include "tests/support/run_without_terminal.h"
#include "typing_kill.h"

namespace {

// Wine starts its own services on a first run in a fresh prefix, which takes far longer than the
// program itself.
constexpr int WINE_START_TIMEOUT_MS = 90000;
constexpr int WINE_TIMEOUT_MS = 30000;

const std::string CTRL_C = "\x03";

class UnderWine : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        const std::string wine = WINE_PATH;
        if (wine.empty() || !std::filesystem::exists(wine)) {
            GTEST_SKIP() << "Wine is not installed (Debian: wine, wine64)";
        }
        if (!std::filesystem::exists(NUPO_WINDOWS_PATH)) {
            GTEST_SKIP() << "no Windows build at " << NUPO_WINDOWS_PATH
                         << ": cross-build it with the README's Windows build command";
        }
    }

    static SessionOptions wineOptions(const std::filesystem::path& directory) {
        SessionOptions options;
        options.workingDirectory = directory.string();
        return options;
    }

    std::unique_ptr<TerminalSession> startUnderWine() {
        auto session = std::make_unique<TerminalSession>(
            std::vector<std::string>{WINE_RUNNER, WINE_PREFIX, NUPO_WINDOWS_PATH},
            wineOptions(directory));
        EXPECT_TRUE(session->started());
        return session;
    }

    // The main menu, once Wine's console has the terminal in its own modes: until then the
    // terminal's line editing would take keys typed ahead (a Backspace, a Ctrl-D) itself.
    static void waitForMainMenu(TerminalSession& session) {
        ASSERT_TRUE(session.waitForText("Witaj w Nupo Text 0.2!", WINE_START_TIMEOUT_MS))
            << session.screenText();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(WINE_TIMEOUT_MS);
        while ((session.modesNow().c_lflag & ICANON) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Wine kept the line mode";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            session.pump();
        }
    }

    static void answerUnderWine(TerminalSession& session, const std::string& waitFor,
                                const std::string& word) {
        ASSERT_TRUE(session.waitForText(waitFor, WINE_TIMEOUT_MS)) << session.screenText();
        session.send(word + ENTER);
    }

    // The same script run by the Linux program and by nupo.exe, each in a directory of its own.
    struct Runs {
        int linuxStatus;
        int windowsStatus;
    };
    Runs runBoth(const std::string& script) {
        std::filesystem::create_directory(directory / "linux");
        std::filesystem::create_directory(directory / "windows");
        writeFile(directory / "script", script);
        Runs runs{};
        std::filesystem::current_path(directory / "linux");
        runs.linuxStatus = runWithoutTerminal({NUPO_PATH}, {"../script", "output", "errors"});
        std::filesystem::current_path(directory / "windows");
        runs.windowsStatus =
            runWithoutTerminal({WINE_RUNNER, WINE_PREFIX, NUPO_WINDOWS_PATH},
                               {"../script", "output", "errors"}, WINE_START_TIMEOUT_MS);
        std::filesystem::current_path(directory);
        return runs;
    }
};

// Code page 852: ż ó ł ć ę ś ą, the mark and the stored space.
const std::string ZAZOLC_GESL = "Za\xbe\xa2\x88\x86\xc7g\xa9\x98l";
const std::string MARK = "\xba";
const std::string A_OGONEK = "\xa5";

TEST_F(UnderWine, TypesPolishLettersBesideTheMarkAndSavesThem) {
    auto session = startUnderWine();
    waitForMainMenu(*session);
    EXPECT_EQ(session->row(0), "                              Nupo Information");
    EXPECT_EQ(session->row(1), std::string(SCREEN_WIDTH, '-'));
    EXPECT_EQ(session->row(4), "Witaj w Nupo Text 0.2! Co chcesz zrobic?");
    EXPECT_EQ(session->row(7), "    0. Wyjsc");
    session->send("1" + ENTER);
    answerUnderWine(*session, "Podaj nazwe pliku:", "list");
    ASSERT_TRUE(session->waitForText("list.qzn", WINE_TIMEOUT_MS)) << session->screenText();
    ASSERT_TRUE(session->waitForText("\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->row(FIRST_TEXT_ROW), "\u2551");

    session->send("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105");
    ASSERT_TRUE(session->waitForText("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105\u2551",
                                     WINE_TIMEOUT_MS))
        << session->screenText();
    session->send(LEFT);
    ASSERT_TRUE(session->waitForText("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u2551\u0105",
                                     WINE_TIMEOUT_MS))
        << session->screenText();
    EXPECT_FALSE(session->cursorVisible());

    // Wine hands the lone Escape on once nothing more of a sequence follows.
    session->send(ESC);
    answerUnderWine(*session, "Witam w MENU pliku list.qzn! Co chcesz zrobic?", "0");
    answerUnderWine(*session, "Czy chcesz zapisac? (T/N):", "t");
    answerUnderWine(*session, "Witaj w Nupo Text 0.2!", "0");
    ASSERT_TRUE(session->waitForExit(WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->exitCode(), 0);
    EXPECT_TRUE(session->cursorVisible());
    EXPECT_TRUE(sameModes(session->modesAtStart(), session->modesNow()))
        << describeModes(session->modesAtStart()) << describeModes(session->modesNow());
    EXPECT_EQ(readFile(directory / "list.qzn"), "13 11 " + ZAZOLC_GESL + MARK + A_OGONEK);
}

// A document named on the command line opens at once; its control bytes show as the console's
// glyphs and none of them acts on the console: an escape sequence, a bell, a backspace and a form
// feed in the text stay where they are, one column each.
TEST_F(UnderWine, ShowsEveryByteOfADocumentAsItsGlyph) {
    ASSERT_TRUE(writeDocument((directory / "bajty.qzn").string(),
                              "a\x1b[2Jb\x07\x08\x0c\x01\x1f\x7f\xba\xa5"
                              "c"));
    auto session = std::make_unique<TerminalSession>(
        std::vector<std::string>{WINE_RUNNER, WINE_PREFIX, NUPO_WINDOWS_PATH, "bajty.qzn"},
        wineOptions(directory));
    ASSERT_TRUE(session->waitForText("bajty.qzn", WINE_START_TIMEOUT_MS)) << session->screenText();
    ASSERT_TRUE(session->waitForText("\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->row(FIRST_TEXT_ROW),
              "a\u2190[2Jb\u2022\u25d8\u2640\u263a\u25bc\u2302\u2551\u0105c\u2551");
    EXPECT_EQ(session->row(0), "                              Nupo Information");
}

// An answer is edited as a line: Backspace takes back what was typed, Ctrl-D ends the answer as it
// stands. (Ctrl-Z, which ends it on Windows too, is the terminal's suspend key under Wine.)
TEST_F(UnderWine, EditsAnAnswerAsALine) {
    auto session = startUnderWine();
    waitForMainMenu(*session);
    session->send(
        "9\x7f"
        "1\x04");
    ASSERT_TRUE(session->waitForText("Podaj nazwe pliku:", WINE_TIMEOUT_MS))
        << session->screenText();
    session->send("ab");
    ASSERT_TRUE(session->waitForText("pliku: ab", WINE_TIMEOUT_MS)) << session->screenText();
    session->send("\x7f");
    ASSERT_TRUE(session->waitForTextGone("pliku: ab", WINE_TIMEOUT_MS)) << session->screenText();
    // The answer ended as it stood, with no line end: the prompt follows it on its row.
    EXPECT_EQ(session->row(8), "1Podaj nazwe pliku: a");
    session->send(ENTER);
    ASSERT_TRUE(session->waitForText("a.qzn", WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->row(5), "                                     a.qzn");
    session->send(ESC);
    answerUnderWine(*session, "Witam w MENU pliku a.qzn!", "0");
    answerUnderWine(*session, "Czy chcesz zapisac? (T/N):", "n");
    answerUnderWine(*session, "Witaj w Nupo Text 0.2!", "0");
    ASSERT_TRUE(session->waitForExit(WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->exitCode(), 0);
}

// Everything typed before the program reads it is kept, in order: the answers and then the keys
// of the text, typed in one go.
TEST_F(UnderWine, KeepsKeysTypedAhead) {
    auto session = startUnderWine();
    waitForMainMenu(*session);
    session->send("1" + ENTER + "t" + ENTER + "abc" + LEFT + "\u0105");
    ASSERT_TRUE(session->waitForText("ab\u0105\u2551c", WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->row(5), "                                     t.qzn");
}

// Under Wine, Ctrl-C reaches the program as the console break that it is on Windows outside a
// prompt: the text is kept in the recovery file and the program ends as on SIGINT.
TEST_F(UnderWine, KeepsTheTextWhenTheConsoleBreaks) {
    auto session = startUnderWine();
    waitForMainMenu(*session);
    answerUnderWine(*session, "Witaj w Nupo Text 0.2!", "1");
    answerUnderWine(*session, "Podaj nazwe pliku:", "b");
    ASSERT_TRUE(session->waitForText("\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    session->send("xyz");
    ASSERT_TRUE(session->waitForText("xyz\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    session->send(CTRL_C);
    ASSERT_TRUE(session->waitForExit(WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->exitCode(), 128 + 2);
    EXPECT_TRUE(session->waitForText("Dokumentu nie zapisano; tekst jest w pliku b.qzn.save", 0))
        << session->screenText();
    EXPECT_EQ(readFile(directory / "b.qzn.save"), "4 3 xyz" + MARK);
    EXPECT_TRUE(session->cursorVisible());
}

// The notice on standard error, written after the console is given back, shows a name's Polish
// letters whatever code page the console was left in (Wine's: 437).
TEST_F(UnderWine, TellsWhereTheTextWentInThePolishOfItsName) {
    auto session = startUnderWine();
    waitForMainMenu(*session);
    answerUnderWine(*session, "Witaj w Nupo Text 0.2!", "1");
    answerUnderWine(*session, "Podaj nazwe pliku:", "\u017c\u00f3\u0142w");
    ASSERT_TRUE(session->waitForText("\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    session->send("a");
    ASSERT_TRUE(session->waitForText("a\u2551", WINE_TIMEOUT_MS)) << session->screenText();
    session->send(CTRL_C);
    ASSERT_TRUE(session->waitForExit(WINE_TIMEOUT_MS)) << session->screenText();
    EXPECT_EQ(session->exitCode(), 128 + 2);
    EXPECT_TRUE(session->waitForText(
        "Dokumentu nie zapisano; tekst jest w pliku \u017c\u00f3\u0142w.qzn.save", 0))
        << session->screenText();
}

// The whole road of a document, words and keys from standard input, Escape, the arrows' two codes
// and Backspace among them: the document, the screens and the exit status are the Linux
// program's.
TEST_F(UnderWine, ScriptMakesTheDocumentOfTheLinuxProgram) {
    const std::string LEFT_CODES = "\xe0K";
    const std::string script = "1\nroad\n" + ZAZOLC_GESL + "\r" + "drugi" + LEFT_CODES +
                               LEFT_CODES + "x\x08" + "y" + ESC + "1\n2\n!" + ESC + "0 t 0\n";
    const Runs runs = runBoth(script);
    EXPECT_EQ(runs.linuxStatus, 0);
    EXPECT_EQ(runs.windowsStatus, 0);
    const std::string linuxDocument = readFile(directory / "linux" / "road.qzn");
    ASSERT_FALSE(linuxDocument.empty());
    EXPECT_EQ(readFile(directory / "windows" / "road.qzn"), linuxDocument);
    EXPECT_EQ(readFile(directory / "windows" / "output"), readFile(directory / "linux" / "output"));
}

// Input that runs out in the editor: the text goes to the same recovery file, told on standard
// error, with the same status.
TEST_F(UnderWine, ScriptThatRunsOutKeepsTheTextAsTheLinuxProgramDoes) {
    const Runs runs = runBoth("1 a " + ZAZOLC_GESL);
    EXPECT_EQ(runs.linuxStatus, 1);
    EXPECT_EQ(runs.windowsStatus, 1);
    const std::string linuxRecovery = readFile(directory / "linux" / "a.qzn.save");
    ASSERT_FALSE(linuxRecovery.empty());
    EXPECT_EQ(readFile(directory / "windows" / "a.qzn.save"), linuxRecovery);
    EXPECT_NE(readFile(directory / "windows" / "errors")
                  .find("Dokumentu nie zapisano; tekst jest w pliku a.qzn.save"),
              std::string::npos);
}

// Standard output a pipe whose reader goes away while the document is edited, standard input
// still open: a program that can show nothing any more ends as at the end of its input, keeping
// the text, as the Linux program does.
TEST_F(UnderWine, AClosedPipeAsStandardOutputEndsTheProgramWithTheTextKept) {
    ASSERT_EQ(mkfifo("input", 0600), 0);
    ASSERT_EQ(mkfifo("output", 0600), 0);
    std::atomic<bool> ended = false;
    std::atomic<bool> outputClosed = false;
    std::thread reader([&] {
        const int output = open("output", O_RDONLY | O_CLOEXEC);
        std::string received;
        char bytes[4096];
        ssize_t count = 0;
        while (received.find("a.qzn") == std::string::npos &&
               (count = read(output, bytes, sizeof bytes)) > 0) {
            received.append(bytes, static_cast<std::size_t>(count));
        }
        close(output);
        outputClosed = true;
    });
    std::thread writer([&] {
        const int input = open("input", O_WRONLY | O_CLOEXEC);
        const std::string first = "1 a bc";
        EXPECT_EQ(write(input, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        while (!outputClosed && !ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(write(input, "x", 1), 1);
        while (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(input);
    });
    EXPECT_EQ(runWithoutTerminal({WINE_RUNNER, WINE_PREFIX, NUPO_WINDOWS_PATH},
                                 {"input", "output", "errors"}, WINE_START_TIMEOUT_MS),
              1);
    ended = true;
    reader.join();
    writer.join();
    EXPECT_EQ(readFile("a.qzn.save"), "5 4 \xc7" + std::string("bcx\xba"));
}

// nupo.exe killed at random moments while a script types into a document (typing_kill.h): Wine
// tells the program nothing of a SIGKILL to its process, and the copy written meanwhile is all
// that is left.
TEST_F(UnderWine, AKilledProgramLeavesAWholeTextShownMomentsBefore) {
    // Wine's files are slower than Linux's own.
    constexpr std::chrono::milliseconds WINE_MARGIN{1500};
    killRepeatedly(KillCase{"Small", 50, Place::middle, true, WINE_MARGIN, 4}, [this] {
        return std::make_unique<TerminalSession>(
            std::vector<std::string>{WINE_RUNNER, WINE_PREFIX, NUPO_WINDOWS_PATH, KILLED_DOCUMENT},
            wineOptions(directory));
    });
}

}  // namespace
