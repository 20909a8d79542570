// The recovery file of the real program in a pseudo-terminal, as users meet it: a private or a
// read-only document whose terminal closes or that a SIGTERM ends, a name as long as a file name
// may be, and a user who may not write the current directory. Each run edits a document holding
// "x" into "xy".
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "end_to_end_fixture.h"
#include "tests/support/unprivileged_user.h"

namespace {

const std::string DOCUMENT = "2 1 x\xba";
const std::string EDITED = "3 2 xy\xba";
constexpr int HANG_UP = 0;

mode_t modeOf(const std::string& name) {
    struct stat status {};
    return stat(name.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct EndingCase : NamedCase {
    std::string document;
    mode_t mode;
    int signal;  // HANG_UP: the terminal is closed
    std::string recovery;
    mode_t recoveryMode;
};

class EndToEndRecovery : public EndToEnd, public testing::WithParamInterface<EndingCase> {};

TEST_P(EndToEndRecovery, KeepsTheTextWhereNoOneElseMayReadIt) {
    const EndingCase& ending = GetParam();
    writeFile(ending.document, DOCUMENT);
    ASSERT_EQ(chmod(ending.document.c_str(), ending.mode), 0);
    auto session = start({ending.document});
    ASSERT_TRUE(session->waitForText("x║")) << session->screenText();
    session->send("y");
    ASSERT_TRUE(session->waitForText("xy║")) << session->screenText();
    if (ending.signal == HANG_UP) {
        session->hangUp();
    } else {
        session->sendSignal(ending.signal);
    }
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitCode(), 128 + (ending.signal == HANG_UP ? SIGHUP : ending.signal));
    EXPECT_EQ(readFile(ending.recovery), EDITED);
    EXPECT_EQ(modeOf(ending.recovery), ending.recoveryMode);
    EXPECT_EQ(readFile(ending.document), DOCUMENT);
}

const std::string LONGEST(255, 'n');

INSTANTIATE_TEST_SUITE_P(
    Endings, EndToEndRecovery,
    testing::Values(
        EndingCase{"PrivateWhenItsTerminalCloses", "doc", 0600, HANG_UP, "doc.save", 0600},
        EndingCase{"ReadOnlyWhenTerminated", "doc", 0400, SIGTERM, "doc.save", 0600},
        EndingCase{"GroupReadableWhenTerminated", "doc", 0640, SIGTERM, "doc.save", 0640},
        EndingCase{"NameOf255BytesWhenTerminated", LONGEST, 0644, SIGTERM,
                   std::string(250, 'n') + ".save", 0644},
        EndingCase{"NameOf255BytesWhenItsTerminalCloses", LONGEST, 0600, HANG_UP,
                   std::string(250, 'n') + ".save", 0600}),
    CaseName());

// A user without root's rights in a directory that the user may not write: the text goes to the
// home directory, for the owner alone, and the row under the text tells its full path.
TEST_F(EndToEnd, AUserWhoMayNotWriteHereFindsTheTextAtHome) {
    const std::optional<UserIds> user = unprivilegedUser();
    if (geteuid() != 0 || !user) {
        GTEST_SKIP() << "needs root, to start the program as another user";
    }
    const std::string home = (directory / "home").string();
    std::filesystem::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), user->uid, user->gid), 0);
    std::filesystem::permissions(directory, static_cast<std::filesystem::perms>(0555));
    SessionOptions options;
    options.workingDirectory = directory.string();
    options.environment = {"HOME=" + home};
    TerminalSession session({"setpriv", "--reuid=" + std::to_string(user->uid),
                             "--regid=" + std::to_string(user->gid), "--clear-groups", NUPO_PATH},
                            options);
    answer(session, "Co chcesz zrobic?", "1");
    answer(session, "Podaj nazwe pliku:", "a");
    ASSERT_TRUE(session.waitForText("a.qzn")) << session.screenText();
    session.send("xy");
    ASSERT_TRUE(session.waitForText("xy║")) << session.screenText();
    session.sendSignal(SIGTERM);
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 128 + SIGTERM);
    const std::string recovery = home + "/a.qzn.save";
    EXPECT_EQ(session.row(FIRST_TEXT_ROW + 1),
              "Dokumentu nie zapisano; tekst jest w pliku " + recovery)
        << session.screenText();
    EXPECT_EQ(readFile(recovery), EDITED);
    EXPECT_EQ(modeOf(recovery), 0600u);
    EXPECT_FALSE(std::filesystem::exists("a.qzn.save"));
}

}  // namespace
