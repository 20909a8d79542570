// The copy that the real program keeps of an unsaved text behind the typing, in a pseudo-terminal:
// it comes after a pause, and goes once it keeps nothing that the disk lacks or the user chose to
// lose the text, but for a copy that the user was told of.
#include <filesystem>

#include "end_to_end_fixture.h"

namespace {

const std::string DOCUMENT = "2 1 x\xba";
const std::string EDITED = "3 2 xy\xba";
// Beyond the pause after which a copy is written, with room for a loaded machine.
constexpr auto COPY_WAIT = std::chrono::seconds(10);

// Whether the file comes to hold `bytes` (or, for an empty `bytes`, is gone) in time.
bool fileBecomes(const std::filesystem::path& path, const std::string& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + COPY_WAIT;
    for (;;) {
        std::error_code error;
        const bool there = std::filesystem::exists(path, error);
        if (bytes.empty() ? !there : there && readFile(path) == bytes) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class EndToEndKeptCopy : public EndToEnd {
  protected:
    // The document opened, a "y" typed, and its copy beside it after the pause.
    std::unique_ptr<TerminalSession> typeAndWaitForTheCopy() {
        writeFile(directory / "doc", DOCUMENT);
        auto session = start({"doc"});
        EXPECT_TRUE(session->waitForText("x║")) << session->screenText();
        session->send("y");
        EXPECT_TRUE(session->waitForText("xy║")) << session->screenText();
        EXPECT_TRUE(fileBecomes(directory / "doc.save", EDITED));
        return session;
    }
};

TEST_F(EndToEndKeptCopy, GoesWithASaveThatSucceeds) {
    auto session = typeAndWaitForTheCopy();
    session->send(ESC);
    answer(*session, "Witam w MENU pliku", "1");
    ASSERT_TRUE(session->waitForText("Witam w MENU pliku")) << session->screenText();
    EXPECT_TRUE(fileBecomes(directory / "doc.save", ""));
    EXPECT_EQ(readFile(directory / "doc"), EDITED);
    answer(*session, "Witam w MENU pliku", "2");
    leave(*session);
}

TEST_F(EndToEndKeptCopy, GoesWhenTheUserLeavesWithoutSaving) {
    auto session = typeAndWaitForTheCopy();
    leave(*session, "n");
    EXPECT_FALSE(std::filesystem::exists(directory / "doc.save"));
    EXPECT_EQ(readFile(directory / "doc"), DOCUMENT);
}

TEST_F(EndToEndKeptCopy, GoesWhenTheTextIsWhatTheDiskHoldsAgain) {
    auto session = typeAndWaitForTheCopy();
    session->send("\x7f");
    ASSERT_TRUE(session->waitForText("x║")) << session->screenText();
    EXPECT_TRUE(fileBecomes(directory / "doc.save", ""));
    leave(*session);
}

// A save that fails names the copy, brought up to the newest text; leaving without saving then
// leaves it, since the user was told that the text is there.
TEST_F(EndToEndKeptCopy, StaysOnceTheUserWasToldOfIt) {
    std::filesystem::create_directory(directory / "sub");
    writeFile(directory / "sub" / "doc", DOCUMENT);
    auto session = start({"sub/doc"});
    ASSERT_TRUE(session->waitForText("x║")) << session->screenText();
    session->send("y");
    ASSERT_TRUE(fileBecomes(directory / "sub" / "doc.save", EDITED));
    std::filesystem::remove_all(directory / "sub");
    session->send("z");
    ASSERT_TRUE(session->waitForText("xyz║")) << session->screenText();
    session->send(ESC);
    answer(*session, "Witam w MENU pliku", "1");
    ASSERT_TRUE(session->waitForText("Dokumentu nie zapisano; tekst jest w pliku"))
        << session->screenText();
    session->send(" ");
    answer(*session, "Witam w MENU pliku", "0");
    answer(*session, "Czy chcesz zapisac? (T/N):", "n");
    answer(*session, "Witaj w Nupo Text 0.2!", "0");
    expectCleanEnd(*session, 0);
    EXPECT_EQ(readFile(directory / "doc.save"), "4 3 xyz\xba");
}

}  // namespace
