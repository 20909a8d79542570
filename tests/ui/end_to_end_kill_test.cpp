// The real program in a pseudo-terminal, killed with SIGKILL at random moments while a script
// types into a document (typing_kill.h): a small one and one of 64 MiB, at the start, in the
// middle and at the end.
#include "end_to_end_fixture.h"
#include "typing_kill.h"

namespace {

constexpr std::size_t MEBIBYTE = 1 << 20;
constexpr std::chrono::milliseconds SMALL_MARGIN{1000};
constexpr std::chrono::milliseconds LARGE_MARGIN{2000};

class KilledWhileTyping : public EndToEnd, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledWhileTyping, LeavesAWholeTextShownMomentsBefore) {
    killRepeatedly(GetParam(), [this] { return start({KILLED_DOCUMENT}, withOwnPlaces()); });
}

INSTANTIATE_TEST_SUITE_P(
    Documents, KilledWhileTyping,
    testing::Values(
        KillCase{"SmallAtTheStart", 50, Place::start, true, SMALL_MARGIN, 12},
        KillCase{"SmallInTheMiddle", 50, Place::middle, true, SMALL_MARGIN, 12},
        KillCase{"SmallAtTheEnd", 50, Place::end, true, SMALL_MARGIN, 12},
        KillCase{"Of64MiBAtTheStart", 64 * MEBIBYTE, Place::start, false, LARGE_MARGIN, 12},
        KillCase{"Of64MiBInTheMiddle", 64 * MEBIBYTE, Place::middle, false, LARGE_MARGIN, 12},
        KillCase{"Of64MiBAtTheEnd", 64 * MEBIBYTE, Place::end, true, LARGE_MARGIN, 12}),
    CaseName());

// Keys a little apart for 33 s, never a pause of two seconds: the copy made amid the typing holds
// at least the text shown in its first seconds. Once, since it takes that long.
TEST_F(EndToEnd, TypingWithoutAPauseIsKeptWithinHalfAMinute) {
    const KillCase test{"Steady", 50, Place::end, true, SMALL_MARGIN, 1};
    const unsigned seed = firstSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (NUPO_KILL_SEED)");
    Script script = writeKilledDocument(test);
    std::mt19937 random(seed);
    script.typed = typedText(random, 2000);
    Typing typing;
    typing.pauses = false;
    typing.lastPauses = false;
    typing.killAfterAtLeast = std::chrono::seconds(33);
    typing.killAfterAtMost = std::chrono::seconds(33);
    const auto session = start({KILLED_DOCUMENT}, withOwnPlaces());
    typeAndKill(*session, script, test, typing, seed);
}

}  // namespace
