// The real program in a pseudo-terminal on documents large enough that a key takes longer than
// the 50 ms that tell a lone Escape from the start of a longer key, and loads take a while: keys
// typed meanwhile must reach the editor whole, in order and as they were typed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "end_to_end_fixture.h"

namespace {

// A document of `size` cells, lines of nine letters, with the mark at its end.
std::string largeDocument(std::size_t size) {
    std::string cells;
    cells.reserve(size);
    while (cells.size() + 10 < size) {
        cells += "abcdefghi\xff";
    }
    cells.resize(size - 1, 'a');
    cells += '\xba';
    return std::to_string(size) + " " + std::to_string(size - 1) + " " + cells;
}

// What the document holds after the large one's cells: the keys' text and the mark.
std::string tailAfter(const std::string& recovered, std::size_t size) {
    const std::size_t cellsStart = recovered.find(' ', recovered.find(' ') + 1) + 1;
    return recovered.substr(std::min(recovered.size(), cellsStart + size - 1));
}

class EndToEndLoad : public EndToEnd {
  protected:
    // Ends the program with SIGTERM and gives what the recovery file holds after the document's
    // own cells.
    std::string keptAfterTheDocument(TerminalSession& session, std::size_t size) {
        session.sendSignal(SIGTERM);
        expectCleanEnd(session, 128 + SIGTERM);
        return tailAfter(readFile("doc.save"), size);
    }
};

constexpr std::size_t MEBIBYTE = 1 << 20;

// Each piece of the paste ends in the middle of a letter, and inserting a piece's letters into the
// document takes longer than 50 ms: the rest of the letter is waiting by then, unread.
TEST_F(EndToEndLoad, APasteOfPolishLettersArrivesWholeInALargeDocument) {
    writeFile("doc", largeDocument(MEBIBYTE));
    auto session = start({"doc"});
    ASSERT_TRUE(session->waitForText("║")) << session->screenText();
    std::string paste;
    for (int letter = 0; letter < 10000; ++letter) {
        paste += "ą";
    }
    constexpr std::size_t PIECE = 3999;
    for (std::size_t at = 0; at < paste.size(); at += PIECE) {
        session->send(paste.substr(at, PIECE));
        session->waitForQuiet(5);
    }
    session->send("Z");
    ASSERT_TRUE(session->waitForText("Z║")) << session->screenText();
    const std::string kept = keptAfterTheDocument(*session, MEBIBYTE);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\xa5'), 10000);
    EXPECT_EQ(kept.substr(kept.size() - 2), "Z\xba");
}

// The Escape that starts Left ends the first piece; the rest comes while the letters before it
// are inserted, long before the program gets to the Escape.
TEST_F(EndToEndLoad, AnArrowSplitAcrossReadsBehindASlowKeyIsStillOneKey) {
    writeFile("doc", largeDocument(MEBIBYTE));
    auto session = start({"doc"});
    ASSERT_TRUE(session->waitForText("║")) << session->screenText();
    session->send(std::string(3000, 'x') + ESC);
    session->waitForQuiet(10);
    session->send("[DZ");
    ASSERT_TRUE(session->waitForText("xZ║x")) << session->screenText();
    EXPECT_EQ(session->screenText().find("Witam w MENU pliku"), std::string::npos);
    EXPECT_EQ(keptAfterTheDocument(*session, MEBIBYTE), std::string(2999, 'x') + "Z\xbax");
}

// Whether process `pid` has `path` open now.
bool hasOpen(pid_t pid, const std::filesystem::path& path) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == path) {
            return true;
        }
    }
    return false;
}

// The terminal would change Enter into byte 10, apply Backspace itself and make Ctrl-C a signal
// as they arrive, before the program reads them: typed while the document loads, they must reach
// the editor as keys all the same.
TEST_F(EndToEndLoad, EnterBackspaceAndCtrlCTypedDuringALoadAreTheEditorsKeys) {
    constexpr std::size_t SIZE = 16 * MEBIBYTE;
    writeFile("doc", largeDocument(SIZE));
    auto session = start({"doc"});
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SESSION_TIMEOUT_MS);
    while (!hasOpen(session->processId(), directory / "doc") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    session->send("a" + ENTER + "b\x7f\x03");
    ASSERT_TRUE(session->waitForText("♥║")) << session->screenText();
    EXPECT_EQ(keptAfterTheDocument(*session, SIZE), "a\xff\x03\xba");
}

}  // namespace
