// The program in a session of its own without a controlling terminal, as `su USER -c` and
// `setsid` start a command, with its standard streams on the terminal: that terminal is the one
// the keys come from, in key mode, as it is the controlling terminal elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "end_to_end_fixture.h"

namespace {

class WithoutControllingTerminal : public EndToEnd {
  protected:
    std::unique_ptr<TerminalSession> startInANewSession() {
        SessionOptions options;
        options.workingDirectory = directory.string();
        auto session = std::make_unique<TerminalSession>(
            std::vector<std::string>{"setsid", "--wait", NUPO_PATH}, options);
        EXPECT_TRUE(session->started());
        return session;
    }
};

// Keys: a new document, text, Left and a letter, then the way out. After: every key arrived on its
// own and unechoed, the answers were echoed once, and the terminal is as it was.
TEST_F(WithoutControllingTerminal, KeysAndAnswersComeFromStandardInput) {
    auto session = startInANewSession();
    answer(*session, "Co chcesz zrobic?", "1");
    answer(*session, "Podaj nazwe pliku:", "bez");
    ASSERT_TRUE(session->waitForText("bez.qzn")) << session->screenText();
    session->send("abc" + LEFT + "x");
    ASSERT_TRUE(session->waitForText("abx║c")) << session->screenText();
    EXPECT_EQ(session->row(FIRST_TEXT_ROW), "abx║c");
    leave(*session);
}

// Keys: Ctrl-C at the main menu. After: the program ended as SIGINT ends it.
TEST_F(WithoutControllingTerminal, CtrlCAtAPromptEndsTheProgram) {
    auto session = startInANewSession();
    ASSERT_TRUE(session->waitForText("Co chcesz zrobic?")) << session->screenText();
    session->send("\x03");
    expectCleanEnd(*session, 128 + SIGINT);
}

}  // namespace
