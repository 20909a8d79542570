// The real program in a pseudo-terminal, read through a terminal emulator, used as a new user
// would. Each session says what is on the disk before, the keys, and the screen or the file
// after. Keys are what a UTF-8 terminal sends; documents on the disk are code page 852.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace {

const std::string BACKSPACE = "\x7f";
const std::string RULE(80, '-');

// Before: nothing. Keys: a new document "notatki", Polish letters, Enter, two Lefts, Backspace
// and a letter, then a save. After: the file in code page 852, and the same screen when it is
// opened again from the menu and from the command line.
TEST_F(EndToEnd, ANewDocumentIsTypedSavedAndOpenedAgainWithTheMarkInPlace) {
    {
        auto session = start();
        answer(*session, "Co chcesz zrobic?", "1");
        answer(*session, "Podaj nazwe pliku:", "notatki");
        ASSERT_TRUE(session->waitForText("notatki.qzn"));
        session->send("Zażółć Ó" + ENTER + "gęślą" + LEFT + LEFT + BACKSPACE + "x");
        ASSERT_TRUE(session->waitForText("gęx║lą")) << session->screenText();
        EXPECT_EQ(session->row(0), "                              Nupo Information");
        EXPECT_EQ(session->row(1), RULE);
        EXPECT_EQ(session->row(2), RULE);
        EXPECT_EQ(session->row(3), "                               Nupo Text 0.2");
        EXPECT_EQ(session->row(4), RULE);
        EXPECT_EQ(session->row(5), std::string(34, ' ') + "notatki.qzn");
        EXPECT_EQ(session->row(6), RULE);
        EXPECT_EQ(session->row(FIRST_TEXT_ROW), "Zażółć Ó");
        EXPECT_EQ(session->row(FIRST_TEXT_ROW + 1), "gęx║lą");

        session->send(ESC);
        answer(*session, "Witam w MENU pliku notatki.qzn! Co chcesz zrobic?", "1");
        answer(*session, "Witam w MENU pliku notatki.qzn! Co chcesz zrobic?", "0");
        answer(*session, "Czy chcesz zapisac? (T/N):", "n");
        answer(*session, "Witaj w Nupo Text 0.2!", "2");
        answer(*session, "Podaj nazwe pliku:", "notatki");
        ASSERT_TRUE(session->waitForText("gęx║lą")) << session->screenText();
        EXPECT_EQ(session->row(FIRST_TEXT_ROW), "Zażółć Ó");
        leave(*session);
    }
    EXPECT_EQ(readFile("notatki.qzn"),
              "15 12 Za\xbe\xa2\x88\x86\xc7\xe0\xff"
              "g\xa9x\xbal\xa5");
    {
        auto session = start({"notatki.qzn"});
        ASSERT_TRUE(session->waitForText("gęx║lą")) << session->screenText();
        EXPECT_EQ(session->row(5), std::string(34, ' ') + "notatki.qzn");
        EXPECT_EQ(session->row(FIRST_TEXT_ROW), "Zażółć Ó");
        leave(*session);
    }
}

struct RefusedOpen : NamedCase {
    std::string content;  // of "dokument.qzn"; empty: no such file
    std::string message;
};

class EndToEndRefusedOpen : public EndToEnd, public testing::WithParamInterface<RefusedOpen> {};

// Before: no file, or a file that is no document. Keys: 2, its name, then a key after the
// message. After: the main menu again.
TEST_P(EndToEndRefusedOpen, TellsWhyAndComesBackToTheMenu) {
    if (!GetParam().content.empty()) {
        writeFile("dokument.qzn", GetParam().content);
    }
    auto session = start();
    answer(*session, "Co chcesz zrobic?", "2");
    answer(*session, "Podaj nazwe pliku:", "dokument");
    ASSERT_TRUE(session->waitForText(GetParam().message)) << session->screenText();
    EXPECT_EQ(session->row(8), "2");
    EXPECT_EQ(session->row(9), "Podaj nazwe pliku: dokument");
    EXPECT_EQ(session->row(10), GetParam().message);
    session->send("k");
    // A user types on once the screen has changed; a key and the next answer sent in one piece
    // would test the console's type-ahead, not the menus.
    ASSERT_TRUE(session->waitForTextGone(GetParam().message)) << session->screenText();
    EXPECT_EQ(session->row(4), "Witaj w Nupo Text 0.2! Co chcesz zrobic?");
    EXPECT_EQ(session->row(8), "");
    session->send("0" + ENTER);
    expectCleanEnd(*session, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, EndToEndRefusedOpen,
                         testing::Values(RefusedOpen{"Missing", "", "Zla nazwa pliku!"},
                                         RefusedOpen{"Malformed", "to nie jest dokument\n",
                                                     "Zly format pliku!"}),
                         CaseName());

// Before: no directory "brak". Keys: a new document "brak/a", text, Escape, 1, a key after the
// message, 2. After: the text is still in the editor, and in a recovery file in the current
// directory, whose full path was told under the failure.
TEST_F(EndToEnd, ASaveIntoAMissingDirectoryIsToldAndTheTextIsKept) {
    auto session = start();
    answer(*session, "Co chcesz zrobic?", "1");
    answer(*session, "Podaj nazwe pliku:", "brak/a");
    ASSERT_TRUE(session->waitForText("brak/a.qzn"));
    session->send("abc" + ESC);
    answer(*session, "Witam w MENU pliku brak/a.qzn!", "1");
    const std::string kept =
        "Dokumentu nie zapisano; tekst jest w pliku " + directory.string() + "/a.qzn.save";
    ASSERT_TRUE(session->waitForText(kept)) << session->screenText();
    const std::vector<std::string> rows = session->rows();
    const auto failure = std::find(rows.begin(), rows.end(), "Nie udalo sie zapisac pliku!");
    ASSERT_NE(failure, rows.end()) << session->screenText();
    ASSERT_NE(failure + 1, rows.end());
    EXPECT_EQ(failure[1], kept);
    EXPECT_EQ(readFile("a.qzn.save"), "4 3 abc\xba");
    session->send("k");
    ASSERT_TRUE(session->waitForTextGone("Nie udalo sie zapisac pliku!")) << session->screenText();
    answer(*session, "Witam w MENU pliku brak/a.qzn!", "2");
    ASSERT_TRUE(session->waitForText("abc║")) << session->screenText();
    leave(*session);
    EXPECT_FALSE(std::filesystem::exists("brak"));
}

class EndToEndSignal : public EndToEnd, public testing::WithParamInterface<int> {};

// Before: nothing. Keys: a new document "list" and some text, then the signal. After: the
// terminal as it was, the status 128 + the signal, a word on where the text went on the row under
// the text, and a recovery file that the editor opens with the text and the mark.
TEST_P(EndToEndSignal, WhileEditingLeavesARecoveryFile) {
    const int signal = GetParam();
    {
        auto session = start();
        answer(*session, "Co chcesz zrobic?", "1");
        answer(*session, "Podaj nazwe pliku:", "list");
        ASSERT_TRUE(session->waitForText("list.qzn"));
        session->send("Ala ma kota" + LEFT);
        ASSERT_TRUE(session->waitForText("Ala ma kot║a")) << session->screenText();
        session->sendSignal(signal);
        expectCleanEnd(*session, 128 + signal);
        EXPECT_EQ(session->row(FIRST_TEXT_ROW), "Ala ma kot║a") << session->screenText();
        EXPECT_EQ(session->row(FIRST_TEXT_ROW + 1),
                  "Dokumentu nie zapisano; tekst jest w pliku list.qzn.save")
            << session->screenText();
    }
    EXPECT_FALSE(std::filesystem::exists("list.qzn"));
    auto session = start({"list.qzn.save"});
    ASSERT_TRUE(session->waitForText("Ala ma kot║a")) << session->screenText();
    leave(*session);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignal, testing::Values(SIGHUP, SIGTERM, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& tested) {
                             return std::string(sigabbrev_np(tested.param));
                         });

struct HangupCase : NamedCase {
    std::string typed;
    bool saves;
    std::string typedAfterTheSave;
    std::string recovered;  // empty: no recovery file, and nothing is told
};

class EndToEndHangup : public EndToEnd, public testing::WithParamInterface<HangupCase> {
  protected:
    // A user saves and waits for the file to change before going back to the text.
    static bool waitForFile(const std::string& name, const std::string& content) {
        for (int waited = 0; waited < SESSION_TIMEOUT_MS; waited += 10) {
            if (readFile(name) == content) {
                return true;
            }
            usleep(10'000);
        }
        return false;
    }
};

// Before: the document "abc". Keys: perhaps some text, perhaps a save and more text, then the
// terminal hangs up. After: status 129 and the terminal as it was; a recovery file, and a word on
// it, only when the text differs from what was opened or saved.
TEST_P(EndToEndHangup, KeepsOnlyATextThatIsNotOnTheDisk) {
    const HangupCase& hangup = GetParam();
    writeFile("doc.qzn", "4 3 abc\xba");
    auto session = start({"doc.qzn"});
    std::string text = "abc";
    ASSERT_TRUE(session->waitForText(text + "║")) << session->screenText();
    if (!hangup.typed.empty()) {
        session->send(hangup.typed);
        text += hangup.typed;
        ASSERT_TRUE(session->waitForText(text + "║")) << session->screenText();
    }
    if (hangup.saves) {
        session->send(ESC);
        answer(*session, "Witam w MENU pliku doc.qzn!", "1");
        ASSERT_TRUE(waitForFile("doc.qzn", std::to_string(text.size() + 1) + " " +
                                               std::to_string(text.size()) + " " + text + "\xba"));
        answer(*session, "Witam w MENU pliku doc.qzn!", "2");
        ASSERT_TRUE(session->waitForText(text + "║")) << session->screenText();
    }
    if (!hangup.typedAfterTheSave.empty()) {
        session->send(hangup.typedAfterTheSave);
        text += hangup.typedAfterTheSave;
        ASSERT_TRUE(session->waitForText(text + "║")) << session->screenText();
    }
    session->sendSignal(SIGHUP);
    expectCleanEnd(*session, 128 + SIGHUP);
    if (hangup.recovered.empty()) {
        EXPECT_EQ(session->output().find("tekst jest w pliku"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists("doc.qzn.save"));
    } else {
        EXPECT_EQ(session->row(FIRST_TEXT_ROW + 1),
                  "Dokumentu nie zapisano; tekst jest w pliku doc.qzn.save")
            << session->screenText();
        EXPECT_EQ(readFile("doc.qzn.save"), hangup.recovered);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, EndToEndHangup,
    testing::Values(HangupCase{{"Unchanged"}, "", false, "", ""},
                    HangupCase{{"Changed"}, "d", false, "", "5 4 abcd\xba"},
                    HangupCase{{"Saved"}, "d", true, "", ""},
                    HangupCase{{"ChangedAfterItsSave"}, "d", true, "e", "6 5 abcde\xba"}),
    CaseName());

// Before: a document whose name holds an operating system command (a new window title) and a
// request for the cursor's place. Keys: a letter, then the terminal hangs up. After: the name in
// the word on the recovery file shows its control bytes as glyphs, and none reached the terminal.
TEST_F(EndToEnd, ANameWithControlBytesCannotActOnTheTerminalAfterTheEnd) {
    const std::string name = "x\x1b]2;TYTUL\x07\x1b[6n.qzn";
    writeFile(name, "1 0 \xba");
    auto session = start({name});
    ASSERT_TRUE(session->waitForText("║")) << session->screenText();
    session->send("a");
    ASSERT_TRUE(session->waitForText("a║")) << session->screenText();
    session->sendSignal(SIGHUP);
    expectCleanEnd(*session, 128 + SIGHUP);
    EXPECT_EQ(session->row(FIRST_TEXT_ROW + 1),
              "Dokumentu nie zapisano; tekst jest w pliku x\u2190]2;TYTUL\u2022\u2190[6n.qzn.save")
        << session->screenText();
    EXPECT_EQ(session->output().find("\x1b]2;"), std::string::npos);
    EXPECT_EQ(session->output().find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(readFile(name + ".save"), "2 1 a\xba");
}

// Before: nothing. Keys: none, the signal comes at the main menu. After: the status 128 + the
// signal, the terminal as it was, and no recovery file, since no document was open.
TEST_F(EndToEnd, ASignalAtTheMainMenuLeavesNoFile) {
    auto session = start();
    ASSERT_TRUE(session->waitForText("Co chcesz zrobic?"));
    session->sendSignal(SIGTERM);
    expectCleanEnd(*session, 128 + SIGTERM);
    EXPECT_EQ(session->output().find("tekst jest w pliku"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

class EndToEndInputEnd : public EndToEnd {};

// Before: the answers "1 a" in a file on standard input; the keys come from the terminal. Keys:
// "xyz", then Escape, where the file menu finds standard input at its end. After: status 1, the
// terminal as it was, and the text in the recovery file.
TEST_F(EndToEndInputEnd, AtTheEndOfAFileOnStandardInputTheDocumentIsKept) {
    writeFile("answers", "1 a\n");
    std::vector<std::string> argv = {NUPO_PATH};
    SessionOptions options;
    options.workingDirectory = directory.string();
    options.standardInputFile = (directory / "answers").string();
    TerminalSession session(argv, options);
    ASSERT_TRUE(session.waitForText("a.qzn")) << session.screenText();
    session.send("xyz");
    ASSERT_TRUE(session.waitForText("xyz║")) << session.screenText();
    session.send(ESC);
    expectCleanEnd(session, 1);
    EXPECT_NE(session.output().find("Dokumentu nie zapisano; tekst jest w pliku a.qzn.save"),
              std::string::npos);
    EXPECT_EQ(readFile("a.qzn.save"), "4 3 xyz\xba");
}

// Keys: Ctrl-D at the main menu, a key after the message, 0. The program goes on after the
// empty answer and ends as usual.
TEST_F(EndToEndInputEnd, ACtrlDAtAPromptIsOnlyAnEmptyAnswer) {
    auto session = start();
    ASSERT_TRUE(session->waitForText("Co chcesz zrobic?"));
    session->send("\x04");
    ASSERT_TRUE(session->waitForText("Zla odpowiedz!")) << session->screenText();
    session->send("k");
    ASSERT_TRUE(session->waitForTextGone("Zla odpowiedz!")) << session->screenText();
    session->send("0" + ENTER);
    expectCleanEnd(*session, 0);
}

}  // namespace
