// A program run in a pseudo-terminal whose screen is read through libvterm, for end-to-end tests.
//
//     SessionOptions options;                                  // 80 x 25 unless set
//     options.columns = 120;
//     TerminalSession session({"./build/nupo", "notes.qzn"}, options);
//     ASSERT_TRUE(session.started());
//     ASSERT_TRUE(session.waitForText("Co chcesz zrobic?"));   // polls, up to 10 s
//     session.send("1\r");                                      // keys, as a terminal sends them
//     session.waitForQuiet();                                   // until output settles
//     EXPECT_EQ(session.row(0), "...");                         // UTF-8, no trailing blanks
//     EXPECT_FALSE(session.cursorVisible());
//     session.sendSignal(SIGTERM);
//     ASSERT_TRUE(session.waitForExit());
//     EXPECT_EQ(session.exitCode(), 128 + SIGTERM);              // or killedBy() for a signal
//     EXPECT_TRUE(sameModes(session.modesAtStart(), session.modesNow()))
//         << describeModes(session.modesAtStart()) << describeModes(session.modesNow());
//
// The program gets the terminal as its controlling terminal and as its standard input, output
// and error (standard input can be a file instead), TERM=xterm-256color, and the rest of the
// test's environment. The session keeps a descriptor of the terminal open itself, so that its
// modes can still be read after the program has ended. Output is taken in only while one of the
// wait functions (or pump) runs. The destructor kills a program that is still running.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/terminal_emulator.h"

struct SessionOptions {
    int columns = 80;
    int rows = 25;
    // Empty: the test's own working directory.
    std::string workingDirectory;
    // Added to the environment, each "NAME=value".
    std::vector<std::string> environment;
    // A file to give the program as standard input instead of the terminal; empty: the terminal.
    std::string standardInputFile;
    // The terminal's character set, as iconv names it; empty: UTF-8. The emulator reads UTF-8, so
    // the program's output is converted to it before (output() keeps the bytes as they came), and
    // send converts typed UTF-8 to the set, as luit does for a terminal.
    std::string characterSet;
    // The terminal left non-blocking by whoever started the program: its writes may fail with
    // EAGAIN while the terminal is slow to take them.
    bool nonBlocking = false;
};

// Generous, for a loaded machine: waits poll and return as soon as they can.
constexpr int SESSION_TIMEOUT_MS = 10000;

class TerminalSession {
  public:
    // Starts argv[0] (searched in PATH when it has no slash) with `argv`.
    explicit TerminalSession(const std::vector<std::string>& argv, SessionOptions options = {});
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool started() const { return child > 0; }
    pid_t processId() const { return child; }

    // Writes bytes to the program as typed keys ("\x1b[D" is Left, "\r" is Enter), in UTF-8;
    // takes in output meanwhile when the terminal holds more typed ahead than it takes.
    void send(std::string_view bytes);
    void sendSignal(int signal);
    // Gives the terminal and the emulator a new size, as when the user resizes the window: the
    // program is sent SIGWINCH.
    void resize(int rows, int columns);
    // Closes the terminal as its window is closed: the kernel hangs it up, which sends SIGHUP to
    // the session's leader and its foreground job. Nothing is taken in afterwards.
    void hangUp();

    // Takes in the output that has come so far; false once the program has ended and its output
    // is all in.
    void pump();
    // True as soon as some row shows `text`; false after `timeoutMs`.
    bool waitForText(std::string_view text, int timeoutMs = SESSION_TIMEOUT_MS);
    // True as soon as no row shows `text` any more; false after `timeoutMs`.
    bool waitForTextGone(std::string_view text, int timeoutMs = SESSION_TIMEOUT_MS);
    // True once no output has come for `quietMs`; false when output still comes after
    // `timeoutMs`.
    bool waitForQuiet(int quietMs = 200, int timeoutMs = SESSION_TIMEOUT_MS);
    // True once the program has ended (its output taken in); false after `timeoutMs`.
    bool waitForExit(int timeoutMs = SESSION_TIMEOUT_MS);

    // The screen's rows, top first, each in UTF-8 without its trailing blanks.
    std::vector<std::string> rows() const;
    std::string row(int index) const;
    // All rows joined with newlines, for failure messages.
    std::string screenText() const;
    bool cursorVisible() const;
    // Every byte the program wrote, as it came.
    const std::string& output() const { return received; }

    bool exited() const { return ended; }
    // The exit status, or -1 when the program has not ended or was killed by a signal.
    int exitCode() const;
    // The signal that killed the program, 0 when none did.
    int killedBy() const;

    // The terminal's modes before the program started, and now.
    const termios& modesAtStart() const { return startModes; }
    termios modesNow() const;

    int columns() const { return emulator->columnCount(); }
    int rowCount() const { return emulator->rowCount(); }

    // The emulated terminal, for what the functions above do not tell.
    const TerminalEmulator& terminal() const { return *emulator; }

  private:
    void type(std::string_view bytes);
    void takeIn(const char* bytes, std::size_t count);
    void reap();

    pid_t child = -1;
    int master = -1;
    int slave = -1;
    std::unique_ptr<TerminalEmulator> emulator;
    // Between a terminal's character set other than UTF-8 and the emulator's UTF-8, kept out of
    // this header.
    struct CharacterSet* characterSet = nullptr;
    bool ended = false;
    int status = 0;
    std::string received;
    // How much of `received` the emulator has been given: all but an unfinished character of a
    // character set other than UTF-8.
    std::size_t fed = 0;
    termios startModes{};
};

// Whether two sets of modes agree in every flag, control character and speed.
bool sameModes(const termios& one, const termios& other);
std::string describeModes(const termios& modes);
