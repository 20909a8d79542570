// The real program in a pseudo-terminal when signals come as shells and terminals send them:
// several at once, the two hangups of a terminal closed under an interactive bash, signals that
// are seldom sent, a hangup that is ignored, a stop. Each run edits a document "doc" holding "x",
// so that the text to keep differs from the file.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "end_to_end_fixture.h"

namespace {

const std::string DOCUMENT = "2 1 x\xba";
// The document after the key "y".
const std::string EDITED = "3 2 xy\xba";

// The program's command for a shell, in the test's directory: `setup` first, then the program
// in the shell's place, on "doc", its process id in the file "pid".
std::string programAfter(const std::string& setup) {
    return setup + "echo $$ >pid; exec \"" + std::string(NUPO_PATH) + "\" doc";
}

// Whether process `pid` has ended: gone, or a zombie that its parent has not yet reaped.
bool hasEnded(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat.substr(nameEnd + 2, 1) == "Z";
}

bool waitUntilEnded(pid_t pid) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class EndToEndSignals : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        writeFile("doc", DOCUMENT);
    }

    // The program on "doc", the text changed to "xy".
    static void edit(TerminalSession& session) {
        ASSERT_TRUE(session.waitForText("x║")) << session.screenText();
        session.send("y");
        ASSERT_TRUE(session.waitForText("xy║")) << session.screenText();
    }
};

// Closing the terminal of an interactive bash brings its foreground job two hangups: the one that
// bash passes on and the kernel's own. Which comes first, and how far apart, is a race, so the
// close is repeated.
TEST_F(EndToEndSignals, ATerminalClosedUnderAnInteractiveBashAlwaysLeavesTheRecoveryFile) {
    SessionOptions options;
    options.workingDirectory = directory.string();
    options.environment = {"PS1=$ ", "HISTFILE=/dev/null"};
    for (int run = 1; run <= 20; ++run) {
        std::filesystem::remove("doc.save");
        TerminalSession bash({"bash", "--norc", "--noprofile", "-i"}, options);
        ASSERT_TRUE(bash.waitForText("$")) << bash.screenText();
        bash.send("sh -c '" + programAfter("") + "'" + ENTER);
        edit(bash);
        const pid_t program = std::stoi(readFile("pid"));
        bash.hangUp();
        ASSERT_TRUE(waitUntilEnded(program)) << "run " << run;
        ASSERT_EQ(readFile("doc.save"), EDITED) << "run " << run;
        ASSERT_TRUE(bash.waitForExit());
    }
}

struct SignalsCase : NamedCase {
    std::vector<int> signals;  // sent one right after the other
};

class EndToEndSignalsTogether : public EndToEndSignals,
                                public testing::WithParamInterface<SignalsCase> {};

// One of them decides the status (the kernel hands signals that wait together over lowest number
// first); the text is kept however the others follow. Repeated, since a later one may come while
// the first is being handled, or while the text is written.
TEST_P(EndToEndSignalsTogether, LeaveTheRecoveryFileAndTheTerminalAsFound) {
    const std::vector<int>& signals = GetParam().signals;
    for (int run = 1; run <= 5; ++run) {
        std::filesystem::remove("doc.save");
        auto session = start({"doc"});
        edit(*session);
        for (const int signal : signals) {
            session->sendSignal(signal);
        }
        ASSERT_TRUE(session->waitForExit()) << session->screenText();
        const int signal = session->exitCode() - 128;
        EXPECT_NE(std::find(signals.begin(), signals.end(), signal), signals.end())
            << "status " << session->exitCode() << ", run " << run;
        EXPECT_TRUE(sameModes(session->modesAtStart(), session->modesNow()))
            << describeModes(session->modesAtStart()) << describeModes(session->modesNow());
        EXPECT_TRUE(session->cursorVisible());
        ASSERT_EQ(readFile("doc.save"), EDITED) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignalsTogether,
                         testing::Values(SignalsCase{{"TwoHangups"}, {SIGHUP, SIGHUP}},
                                         SignalsCase{{"TerminateThenHangup"}, {SIGTERM, SIGHUP}},
                                         SignalsCase{{"InterruptThenTerminate"}, {SIGINT, SIGTERM}},
                                         SignalsCase{{"UserSignal1"}, {SIGUSR1}},
                                         SignalsCase{{"Alarm"}, {SIGALRM}},
                                         SignalsCase{{"FirstRealTimeSignal"}, {SIGRTMIN}},
                                         SignalsCase{{"LastRealTimeSignal"}, {SIGRTMAX}}),
                         CaseName());

// Standard error is a pipe that nobody reads, already full: after the first ending signal the
// program waits in its notice of where the text went, with the terminal given back. A second
// signal then neither ends it by its own action nor takes the first one's place in the status.
TEST_F(EndToEndSignals, ASignalWhileTheNoticeWaitsForAFullPipeChangesNothing) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int reading = pipeEnds[0];
    const int writing = pipeEnds[1];
    fcntl(writing, F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (write(writing, filler.data(), filler.size()) > 0) {
    }
    fcntl(writing, F_SETFL, 0);
    SessionOptions options;
    options.workingDirectory = directory.string();
    const std::string redirections = " 2>&" + std::to_string(writing) + " " +
                                     std::to_string(writing) + ">&- " + std::to_string(reading) +
                                     "<&-";
    TerminalSession session({"/bin/sh", "-c", programAfter("") + redirections}, options);
    close(writing);
    edit(session);
    session.sendSignal(SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    while (!std::filesystem::exists("doc.save") ||
           !sameModes(session.modesAtStart(), session.modesNow())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << session.screenText();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(session.exited()) << "the notice did not wait for the pipe";
    session.sendSignal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fcntl(reading, F_SETFL, O_NONBLOCK);
    std::string written;
    for (bool ended = false; !ended;) {
        ended = session.exited();
        char bytes[4096];
        for (ssize_t count; (count = read(reading, bytes, sizeof bytes)) > 0;) {
            written.append(bytes, static_cast<std::size_t>(count));
        }
        session.waitForExit(10);
    }
    close(reading);
    EXPECT_EQ(session.killedBy(), 0);
    EXPECT_EQ(session.exitCode(), 128 + SIGTERM);
    EXPECT_NE(written.find("Dokumentu nie zapisano; tekst jest w pliku doc.save"),
              std::string::npos);
    EXPECT_EQ(readFile("doc.save"), EDITED);
}

struct StuckCase : NamedCase {
    int signal;
    int columns = 80;
    // The mark before the text's last line break, so that the screen ends at the start of a row.
    bool markBeforeTheLastLineBreak = false;
};

class EndToEndSignalsOnAStuckTerminal : public EndToEndSignals,
                                        public testing::WithParamInterface<StuckCase> {};

// The terminal takes nothing more (the test stops reading it) while the program has a screen of
// a large document to send: an ending signal ends it at once all the same, with the text kept.
// Where the terminal's cursor stands when the screen is cut short is not known, wherever the
// screen itself ends.
TEST_P(EndToEndSignalsOnAStuckTerminal, EndsAtOnceWithTheRecoveryFile) {
    const StuckCase& stuck = GetParam();
    std::string cells;
    while (cells.size() < (2u << 20)) {
        cells += std::string(60, 'a') + "\xff";
    }
    // The cells before the mark and after it.
    const std::string before =
        stuck.markBeforeTheLastLineBreak ? cells.substr(0, cells.size() - 1) : cells;
    const std::string after = cells.substr(before.size());
    writeFile("doc", std::to_string(cells.size() + 1) + " " + std::to_string(before.size()) + " " +
                         before + "\xba" + after);
    SessionOptions options;
    options.columns = stuck.columns;
    auto session = start({"doc"}, options);
    // Typed without reading the terminal, which the program's first screen has filled by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session->send("y");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session->sendSignal(GetParam().signal);
    ASSERT_TRUE(waitUntilEnded(session->processId())) << "the program waits for the terminal";
    EXPECT_EQ(readFile("doc.save"), std::to_string(cells.size() + 2) + " " +
                                        std::to_string(before.size() + 1) + " " + before + "y\xba" +
                                        after);
    // Once read again, the terminal shows the word on where the text went on a row of its own.
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitCode(), 128 + GetParam().signal);
    EXPECT_TRUE(sameModes(session->modesAtStart(), session->modesNow()));
    EXPECT_TRUE(session->cursorVisible());
    const std::vector<std::string> rows = session->rows();
    const auto notice = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("doc.save") != std::string::npos;
    });
    ASSERT_NE(notice, rows.end()) << session->screenText();
    EXPECT_EQ(notice->find("Dokumentu nie zapisano; tekst jest w pliku"), 0u)
        << session->screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndToEndSignalsOnAStuckTerminal,
    testing::Values(StuckCase{{"Terminate"}, SIGTERM}, StuckCase{{"Hangup"}, SIGHUP},
                    StuckCase{{"UserSignal1"}, SIGUSR1},
                    StuckCase{{"TerminateWithTheScreenEndingARow"}, SIGTERM, 60, true}),
    CaseName());

// The state letter of process `pid` in /proc: R running, S asleep, ...
char stateOf(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? '?' : stat[nameEnd + 2];
}

// Stopped as Ctrl-S stops it, the terminal takes nothing, not even once the program has dropped
// what it had sent: after an ending signal the program lets its last bytes go and comes to its
// notice, which waits for the terminal asleep; once the terminal goes on, the program ends.
TEST_F(EndToEndSignals, AStoppedTerminalLeavesTheProgramAsleepAtItsNotice) {
    auto session = start({"doc"});
    edit(*session);
    ASSERT_TRUE(session->waitForQuiet());
    const std::string terminalPath = "/proc/" + std::to_string(session->processId()) + "/fd/0";
    const int terminal = open(terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    session->sendSignal(SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    for (int asleep = 0; asleep < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        asleep = std::filesystem::exists("doc.save") && stateOf(session->processId()) == 'S'
                     ? asleep + 1
                     : 0;
        if (std::chrono::steady_clock::now() > deadline) {
            tcflow(terminal, TCOON);
            FAIL() << "the program does not sleep: state " << stateOf(session->processId());
        }
    }
    EXPECT_EQ(readFile("doc.save"), EDITED);
    EXPECT_FALSE(hasEnded(session->processId()));
    tcflow(terminal, TCOON);
    close(terminal);
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitCode(), 128 + SIGTERM);
    // On a row of its own, though the terminal took none of the program's closing bytes.
    const std::vector<std::string> rows = session->rows();
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const std::string& row) {
                               return row.rfind(
                                          "Dokumentu nie zapisano; tekst jest w pliku doc.save",
                                          0) == 0;
                           }),
              rows.end())
        << session->screenText();
}

// Ignored by the parent (nohup), a hangup changes nothing itself; the hung-up terminal ends the
// reads of the file menu, and the program ends as at the end of its input, with the text kept.
TEST_F(EndToEndSignals, AHungUpTerminalEndsTheFileMenuWhenHangupsAreIgnored) {
    SessionOptions options;
    options.workingDirectory = directory.string();
    TerminalSession session({"/bin/sh", "-c", programAfter("trap '' HUP; ")}, options);
    edit(session);
    session.send(ESC);
    ASSERT_TRUE(session.waitForText("Witam w MENU pliku doc!")) << session.screenText();
    session.hangUp();
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_EQ(readFile("doc.save"), EDITED);
}

// The session's program leads an orphaned process group, where a stop stops nothing; the
// terminal is given back and taken again all the same.
TEST_F(EndToEndSignals, TheEditorKeepsTheTerminalsCursorHiddenAfterAStop) {
    auto session = start({"doc"});
    edit(*session);
    ASSERT_TRUE(session->waitForQuiet());
    ASSERT_FALSE(session->cursorVisible());
    session->sendSignal(SIGTSTP);
    ASSERT_TRUE(session->waitForQuiet());
    session->sendSignal(SIGCONT);
    ASSERT_TRUE(session->waitForQuiet());
    EXPECT_FALSE(session->cursorVisible());
    EXPECT_EQ(session->row(FIRST_TEXT_ROW), "xy║");
    leave(*session);
}

}  // namespace
