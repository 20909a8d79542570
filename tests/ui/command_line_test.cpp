// The command line of the real program in a pseudo-terminal: the usage and the version are
// answered without taking over the terminal, and every other command line runs the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace {

struct AnsweredCase : NamedCase {
    std::string argument;
    std::vector<std::string> rows;  // the screen's first rows
    int status = 0;
};

class CommandLineAnswered : public EndToEnd, public testing::WithParamInterface<AnsweredCase> {};

// The answer is the only output: no clearing, no cursor or mode changes, no wait for a key. An
// option that the program does not know is a usage error on standard error, with status 2.
TEST_P(CommandLineAnswered, PrintsOnStandardOutputAndEndsAtOnce) {
    auto session = start({GetParam().argument});
    expectCleanEnd(*session, GetParam().status);
    const std::vector<std::string>& expected = GetParam().rows;
    const std::vector<std::string> rows = session->rows();
    ASSERT_GE(rows.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
        expected);
    EXPECT_EQ(session->output().find('\x1b'), std::string::npos) << session->output();
    EXPECT_EQ(session->output().find('\f'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineAnswered,
    testing::Values(
        AnsweredCase{
            "Help",
            "--help",
            {"Nupo Text 0.2: maly edytor tekstu dla terminala, z kursorem w samym tekscie.", "",
             "Uzycie: nupo [--] [PLIK]", "        nupo -h | --help | -V | --version"}},
        AnsweredCase{
            "HelpShort",
            "-h",
            {"Nupo Text 0.2: maly edytor tekstu dla terminala, z kursorem w samym tekscie.", "",
             "Uzycie: nupo [--] [PLIK]", "        nupo -h | --help | -V | --version"}},
        AnsweredCase{"Version", "--version", {"Nupo Text 0.2", ""}},
        AnsweredCase{"VersionShort", "-V", {"Nupo Text 0.2", ""}},
        AnsweredCase{"AMistypedOption",
                     "--hlep",
                     {"nupo: nieznana opcja --hlep", "Wiecej: nupo --help", ""},
                     2}),
    CaseName());

struct RunCase : NamedCase {
    std::vector<std::string> arguments;
    std::string shown;  // what the program shows first
};

class CommandLineRuns : public EndToEnd, public testing::WithParamInterface<RunCase> {};

// A document named "--help" is there; the program starts as usual and waits.
TEST_P(CommandLineRuns, AsWithAnyOtherArguments) {
    writeFile("--help", "2 1 x\xba");
    auto session = start(GetParam().arguments);
    ASSERT_TRUE(session->waitForText(GetParam().shown)) << session->screenText();
    EXPECT_FALSE(session->exited());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineRuns,
    testing::Values(
        RunCase{"ADocumentNamedHelpByItsPath", {"./--help"}, "x\u2551"},
        RunCase{"TwoNames", {"a", "b"}, "Co chcesz zrobic?"},
        RunCase{"ADashAloneIsAName", {"-"}, "Zla nazwa pliku!"},
        RunCase{"ANameAfterTheEndOfOptions", {"--", "--help"}, "x\u2551"},
        RunCase{"TheEndOfOptionsAlone", {"--"}, "Co chcesz zrobic?"},
        RunCase{"TwoNamesAfterTheEndOfOptions", {"--", "--help", "-x"}, "Co chcesz zrobic?"}),
    CaseName());

}  // namespace
