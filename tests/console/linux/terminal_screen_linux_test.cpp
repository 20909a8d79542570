// The terminal screen through a real descriptor, on one thread: a pseudo-terminal whose other end
// the test reads into libvterm once the console has made the terminal exact. The screens are small
// enough for the pseudo-terminal to hold every byte of them unread, so nothing has to drain it
// meanwhile; the planner's cases are in-process (screen_plan_test.cpp).
#include "console/linux/terminal_screen_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>

#include "console/linux/terminal_output_linux.h"
#include "console/linux/terminal_wait_linux.h"
#include "harness/terminal_emulator.h"

namespace {

// Written to the terminal by the test after the screen's own bytes: once it has come out at the
// other end, so has everything before it. The screen sends no attributes, so a reset of them
// changes nothing.
const std::string IN_ORDER_MARK = "\x1b[0m";

// Longer than any pseudo-terminal takes to pass on what it holds; only a fault waits this long.
constexpr auto READ_DEADLINE = std::chrono::seconds(10);

class TerminalScreenTest : public testing::Test {
  protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios modes{};
        tcgetattr(slave, &modes);
        cfmakeraw(&modes);
        tcsetattr(slave, TCSANOW, &modes);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        openScreenOutput(slave, true);
        showCursorOnTerminal(false);
    }
    void TearDown() override {
        closeScreenOutput();
        close(slave);
        close(master);
    }

    // The program draws `screen` and waits for a key: the screen is put on the terminal first.
    static void draw(const std::string& screen) {
        clearHeldScreen();
        std::cout << screen;
        putScreenOnTerminal();
    }

    // Everything the terminal was sent so far, fed to the emulator; what was read, returned.
    std::string readEverything() {
        if (write(slave, IN_ORDER_MARK.data(), IN_ORDER_MARK.size()) < 0) {
            ADD_FAILURE() << "the mark could not be written";
            return {};
        }
        const auto deadline = std::chrono::steady_clock::now() + READ_DEADLINE;
        std::string received;
        while (received.find(IN_ORDER_MARK) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the terminal passed on no mark";
                return received;
            }
            pollfd readable{master, POLLIN, 0};
            poll(&readable, 1, 100);
            char bytes[65536];
            for (ssize_t count; (count = read(master, bytes, sizeof bytes)) > 0;) {
                received.append(bytes, static_cast<std::size_t>(count));
            }
        }
        received.erase(received.find(IN_ORDER_MARK));
        emulator.feed(received);
        return received;
    }

    int master = -1;
    int slave = -1;
    TerminalEmulator emulator{24, 80, Scrollback::Kept};
};

TEST_F(TerminalScreenTest, TheFirstScreenGoesOutWholeFromAClear) {
    draw("Nupo Text\nnotatki.qzn\nala ma kota");
    makeTerminalScreenExact();
    const std::string sent = readEverything();
    EXPECT_EQ(sent.rfind("\x1b[H\x1b[2J\x1b[3J", 0), 0u) << sent;
    EXPECT_EQ(emulator.row(0), "Nupo Text");
    EXPECT_EQ(emulator.row(1), "notatki.qzn");
    EXPECT_EQ(emulator.row(2), "ala ma kota");
    EXPECT_EQ(emulator.cursor().row, 2);
    EXPECT_EQ(emulator.cursor().column, 11);
    EXPECT_FALSE(emulator.cursorVisible());
}

// Typing at the end of the text sends the cursor's way to the typed byte, and that byte.
TEST_F(TerminalScreenTest, AKeyAtTheEndSendsOnlyWhatChanged) {
    draw("Nupo Text\nnotatki.qzn\nala ma kota");
    makeTerminalScreenExact();
    readEverything();
    draw("Nupo Text\nnotatki.qzn\nala ma kotax");
    makeTerminalScreenExact();
    EXPECT_EQ(readEverything(), "\x1b[3;12H\x1b[Jx");
    EXPECT_EQ(emulator.row(2), "ala ma kotax");
}

// An answer's echo stands where the screen ends, and the next screen begins with its own clear.
TEST_F(TerminalScreenTest, AnEchoedAnswerIsShownAndTheNextScreenIsWhole) {
    draw("Podaj nazwe pliku: ");
    makeTerminalScreenExact();
    echoOnTerminal("ab");
    makeTerminalScreenExact();
    eraseEchoedByte();
    makeTerminalScreenExact();
    readEverything();
    EXPECT_EQ(emulator.row(0), "Podaj nazwe pliku: a");
    draw("Menu");
    makeTerminalScreenExact();
    EXPECT_EQ(readEverything().rfind("\x1b[H\x1b[2J\x1b[3J", 0), 0u);
    EXPECT_EQ(emulator.row(0), "Menu");
}

// On the way out the cursor shows again, and whatever follows starts on a row of its own.
TEST_F(TerminalScreenTest, ClosingShowsTheCursorAndEndsTheRow) {
    draw("Nupo Text\nkoniec");
    closeScreenOutput();
    const std::string sent = readEverything();
    EXPECT_TRUE(emulator.cursorVisible());
    EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
    EXPECT_EQ(emulator.cursor().row, 2);
    EXPECT_EQ(emulator.cursor().column, 0);
}

}  // namespace
