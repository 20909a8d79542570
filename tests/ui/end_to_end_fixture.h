// What the end-to-end tests of the real program share: the program started in a pseudo-terminal
// in the test's own directory, answers typed once the screen asks for them, and its clean end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness/terminal_session.h"
#include "ui_test_support.h"

inline const std::string ENTER = "\r";
inline const std::string ESC = "\x1b";
inline const std::string LEFT = "\x1b[D";

// The editor's text starts on the row under the banner.
constexpr int FIRST_TEXT_ROW = 7;

class EndToEnd : public ScratchDirectoryTest {
  protected:
    // The program in this test's directory; `arguments` follow its name.
    std::unique_ptr<TerminalSession> start(const std::vector<std::string>& arguments = {},
                                           SessionOptions options = {}) {
        std::vector<std::string> argv = {NUPO_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        options.workingDirectory = directory.string();
        auto session = std::make_unique<TerminalSession>(argv, options);
        EXPECT_TRUE(session->started());
        return session;
    }

    // Types one answer and its Enter, once the screen shows `waitFor`.
    static void answer(TerminalSession& session, const std::string& waitFor,
                       const std::string& word) {
        ASSERT_TRUE(session.waitForText(waitFor)) << session.screenText();
        session.send(word + ENTER);
    }

    // From the editor: Escape, 0 and no (or `saveAnswer`), then 0 at the main menu; the program
    // ends with 0 and the terminal as it was.
    static void leave(TerminalSession& session, const std::string& saveAnswer = "n") {
        session.send(ESC);
        answer(session, "Witam w MENU pliku", "0");
        answer(session, "Czy chcesz zapisac? (T/N):", saveAnswer);
        answer(session, "Witaj w Nupo Text 0.2!", "0");
        expectCleanEnd(session, 0);
    }

    static void expectCleanEnd(TerminalSession& session, int status) {
        ASSERT_TRUE(session.waitForExit()) << session.screenText();
        EXPECT_EQ(session.exitCode(), status);
        EXPECT_TRUE(sameModes(session.modesAtStart(), session.modesNow()))
            << describeModes(session.modesAtStart()) << describeModes(session.modesNow());
        EXPECT_TRUE(session.cursorVisible());
    }

    // True as soon as the program has sent `bytes`, for what the next screen clears at once.
    static bool waitForOutput(TerminalSession& session, const std::string& bytes) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
        while (session.output().find(bytes) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            session.pump();
        }
        return true;
    }
};
