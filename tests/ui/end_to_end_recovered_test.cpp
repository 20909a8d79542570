// A text that an ended run kept, found again as a user would: the real program in a
// pseudo-terminal is ended by SIGTERM with a document changed, the next run of that document
// tells where the newer text is, and the recovery file opened from the main menu puts it back.
#include <signal.h>

#include <filesystem>

#include "end_to_end_fixture.h"

namespace {

TEST_F(EndToEnd, TheTextOfAnEndedRunIsToldAtTheNextOpenAndPutBack) {
    writeFile("list2.qzn", "2 1 x\xba");
    {
        auto session = start({"list2.qzn"});
        ASSERT_TRUE(session->waitForText("x\u2551")) << session->screenText();
        session->send("y");
        ASSERT_TRUE(session->waitForText("xy\u2551")) << session->screenText();
        session->sendSignal(SIGTERM);
        ASSERT_TRUE(session->waitForExit());
    }
    ASSERT_EQ(readFile("list2.qzn.save"), "3 2 xy\xba");
    auto session = start({"list2.qzn"});
    ASSERT_TRUE(session->waitForText("nowszy tekst jest w pliku")) << session->screenText();
    EXPECT_EQ(session->row(0), "Dokument list2.qzn nie zostal zapisany: nowszy tekst jest w pliku");
    EXPECT_EQ(session->row(1), "    list2.qzn.save");
    session->send("k");
    ASSERT_TRUE(session->waitForText("x\u2551")) << session->screenText();
    session->send("\x1b");
    answer(*session, "Witam w MENU pliku", "0");
    answer(*session, "Czy chcesz zapisac? (T/N):", "n");
    answer(*session, "Witaj w Nupo Text 0.2!", "2");
    answer(*session, "Podaj nazwe pliku:", "list2.qzn.save");
    ASSERT_TRUE(session->waitForText("xy\u2551")) << session->screenText();
    session->send("\x1b");
    answer(*session, "Witam w MENU pliku", "1");
    answer(*session, "Zapisac w pliku list2.qzn? (T/N):", "T");
    ASSERT_TRUE(session->waitForText("a plik list2.qzn.save usunieto.")) << session->screenText();
    session->send("k");
    answer(*session, "Witam w MENU pliku", "0");
    answer(*session, "Czy chcesz zapisac? (T/N):", "n");
    answer(*session, "Witaj w Nupo Text 0.2!", "0");
    expectCleanEnd(*session, 0);
    EXPECT_EQ(readFile("list2.qzn"), "3 2 xy\xba");
    EXPECT_FALSE(std::filesystem::exists("list2.qzn.save"));
}

}  // namespace
