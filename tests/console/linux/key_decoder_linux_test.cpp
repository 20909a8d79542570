// The key decoder, as a table: the bytes a terminal sends and the time since, to key codes.
#include "console/linux/key_decoder_linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/named_case.h"

namespace {

// Runs the key decoder over byte strings with a given quiet time and compares what comes out with
// tables of expected codes. A helper decodes a string one key at a time until the decoder takes no
// more bytes, flattening key codes, typed text and refusals into one list of ints and keeping the
// undecoded tail. The parameterized test checks both the list and the tail for each table row.
// Mode reports add nothing to that list, so a separate test calls the decoder directly and reads
// their fields.
struct Decoded {
    std::vector<int> codes;
    // Bytes left undecoded: the decoder waits for more of them, or for time to pass.
    std::string waiting;
};

// In the codes: a byte of typed text, which never acts as a key, and bytes that were refused.
constexpr int TEXT = 0x100;
// Negative, so it cannot equal a text entry: T gives 0x100 to 0x1FF for the bytes 0 to 0xFF.
constexpr int REFUSED = -1;

// Keeps typed text apart from a key with the same number: Ó is the byte 0xE0 and is listed as
// 0x1E0, while a bare 0xE0 is the prefix of an extended key.
constexpr int T(int byte) {
    return TEXT + byte;
}

// Takes the bytes by value because it eats them from the front. The same quiet time goes to every
// call, so with 50 ms "\x1b[" gives Escape and then '[' instead of waiting.
Decoded decodeAll(std::string bytes, int quietMs) {
    Decoded decoded;
    for (;;) {
        const DecodedKey key = decodeKey(bytes, quietMs);
        // Nothing used means either an unfinished sequence or an empty string. This is the loop's
        // only way out, so the decoder must also use nothing when given no bytes.
        if (key.used == 0) {
            decoded.waiting = bytes;
            return decoded;
        }
        for (int at = 0; at < key.count; ++at) {
            decoded.codes.push_back(key.codes[at]);
        }
        // One character can give several bytes of text: the euro sign becomes E, U, R, listed as
        // 0x145, 0x155, 0x152.
        for (const char byte : key.text) {
            // Where char is signed, the byte 0xA5 would be -91 without the cast, and 0x100 - 91 is
            // 0xA5 again: the text would look like a plain key code.
            decoded.codes.push_back(T(static_cast<unsigned char>(byte)));
        }
        // Recorded in its place among the keys, so a row also shows where the refusal fell: 'x'
        // between two bad bytes stays between two REFUSED entries.
        if (key.refused) {
            decoded.codes.push_back(REFUSED);
        }
        // Only the used bytes go. From "a\xc4" the 'a' is removed, the next round uses nothing,
        // and "\xc4" is what waits.
        bytes.erase(0, key.used);
    }
}

// An extended key is two entries in the list, this prefix and then the key's own code, so a single
// arrow fills two places.
constexpr int E0 = KEY_EXTENDED;

// The rows fill this by position, the name going to the base first, so the order of the fields
// must match the tables.
struct KeyCase : NamedCase {
    // Built from a literal, so it would end at a zero byte. A hex escape also swallows any hex
    // digits after it, which is why a row with Escape and then '1' splits its literal.
    std::string bytes;
    int quietMs;
    std::vector<int> codes;
    // Empty when every byte must be consumed.
    std::string waiting;
};

class KeyDecoderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTest, GivesTheKeyCodes) {
    const Decoded decoded = decodeAll(GetParam().bytes, GetParam().quietMs);
    // Both checks are EXPECT, so a failing row reports its codes and its tail together.
    EXPECT_EQ(decoded.codes, GetParam().codes);
    EXPECT_EQ(decoded.waiting, GetParam().waiting);
}

// The mode and its setting, as the terminal reports them.
TEST(KeyDecoderModeReport, TellsTheModeAndItsSetting) {
    // The last row leaves out the setting, which must read as 0, just as when 0 is sent.
    const struct {
        const char* bytes;
        int mode;
        int setting;
    } reports[] = {
        {"\x1b[?2026;2$y", 2026, 2},
        {"\x1b[?2026;0$y", 2026, 0},
        {"\x1b[?25;1$y", 25, 1},
        {"\x1b[?2026$y", 2026, 0},
    };
    for (const auto& report : reports) {
        // Called directly, since decodeAll drops the mode fields.
        const DecodedKey key = decodeKey(report.bytes, 0);
        // The whole report must be used in one call; a shorter count would leave its final 'y' to
        // be decoded as typing.
        EXPECT_EQ(key.used, std::string(report.bytes).size()) << report.bytes;
        EXPECT_EQ(key.count, 0) << report.bytes;
        EXPECT_EQ(key.modeAnswered, report.mode) << report.bytes;
        EXPECT_EQ(key.modeSetting, report.setting) << report.bytes;
    }
    // An ordinary key must answer no mode, and -1 says so.
    EXPECT_EQ(decodeKey("\x1b[A", 0).modeAnswered, -1);
}

// Quiet times: 0 is "the bytes have just come", 50 and more "nothing came since": the wait is
// given as its number, so that a change of it shows here.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyDecoderTest,
    ::testing::Values(
        KeyCase{"CsiUp", "\x1b[A", 0, {E0, KEY_UP}, ""},
        KeyCase{"CsiDown", "\x1b[B", 0, {E0, KEY_DOWN}, ""},
        KeyCase{"CsiRight", "\x1b[C", 0, {E0, KEY_RIGHT}, ""},
        KeyCase{"CsiLeft", "\x1b[D", 0, {E0, KEY_LEFT}, ""},
        KeyCase{"Ss3Arrows",
                "\x1bOA\x1bOB\x1bOC\x1bOD",
                0,
                {E0, KEY_UP, E0, KEY_DOWN, E0, KEY_RIGHT, E0, KEY_LEFT},
                ""},
        KeyCase{"HomeEndCsiAndSs3",
                "\x1b[H\x1b[F\x1bOH\x1bOF",
                0,
                {E0, KEY_HOME, E0, KEY_END, E0, KEY_HOME, E0, KEY_END},
                ""},
        KeyCase{"HomeEndAsTmuxAndTheLinuxConsole",
                "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                0,
                {E0, KEY_HOME, E0, KEY_END, E0, KEY_HOME, E0, KEY_END},
                ""},
        KeyCase{"InsertDeletePages",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                0,
                {E0, KEY_INSERT, E0, KEY_DELETE, E0, KEY_PAGE_UP, E0, KEY_PAGE_DOWN},
                ""},
        KeyCase{"ModifiedArrows",
                "\x1b[1;5D\x1b[1;2C\x1b[1;3A\x1bO5B",
                0,
                {E0, KEY_LEFT, E0, KEY_RIGHT, E0, KEY_UP, E0, KEY_DOWN},
                ""},
        KeyCase{"RxvtModifiedKeys",
                "\x1b[7$\x1b[3^\x1bOd\x1b[a",
                0,
                {E0, KEY_HOME, E0, KEY_DELETE, E0, KEY_LEFT, E0, KEY_UP},
                ""},
        KeyCase{"ModifiedDelete", "\x1b[3;5~", 0, {E0, KEY_DELETE}, ""},
        KeyCase{"FunctionKeys", "\x1bOP\x1b[15~\x1b[24~", 0, {E0, 59, E0, 63, E0, 134}, ""},
        KeyCase{"UnknownSequencesAreReadToTheirEnd",
                "\x1b[?1;2c\x1b[200~x\x1b[[A\x1bOz",
                0,
                {E0, KEY_OTHER, E0, KEY_OTHER, 'x', E0, KEY_OTHER, E0, KEY_OTHER},
                ""},
        // The terminal's answer to the screen's question of synchronized output: no key, and its
        // last byte, a letter, never typed.
        KeyCase{"AModeReportIsNoKey", "\x1b[?2026;2$yx\x1b[?2026;0$y", 0, {'x'}, ""},
        KeyCase{"AModeReportSplitBeforeItsLastByteWaits", "\x1b[?2026;1$", 0, {}, "\x1b[?2026;1$"},
        KeyCase{"AModeReportCutShortIsDropped", "\x1b[?2026;1$", 50, {E0, KEY_OTHER}, ""},
        KeyCase{"ASequenceCutShortByAControl", "\x1b[1;\r", 0, {E0, KEY_OTHER, KEY_ENTER}, ""},
        KeyCase{"ALongSequenceIsStillOneKey",
                "\x1b[" + std::string(40, '1') + "~x",
                0,
                {E0, KEY_OTHER, 'x'},
                ""},
        KeyCase{"ALongUnfinishedSequenceIsDropped",
                "\x1b[" + std::string(40, '1'),
                0,
                {E0, KEY_OTHER},
                ""},
        KeyCase{"SplitSequenceWaits", "\x1b[1;5", 0, {}, "\x1b[1;5"},
        KeyCase{"AnUnfinishedSequenceOf8BytesWaits",
                "\x1b[" + std::string(6, '1'),
                0,
                {},
                "\x1b[" + std::string(6, '1')},
        KeyCase{"AnUnfinishedSequenceOf31BytesWaits",
                "\x1b[" + std::string(29, '1'),
                0,
                {},
                "\x1b[" + std::string(29, '1')},
        KeyCase{"ASequenceOf32BytesIsOneKey",
                "\x1b[" + std::string(29, '1') + "~",
                0,
                {E0, KEY_OTHER},
                ""},
        KeyCase{"SplitSs3Waits", "\x1bO", 0, {}, "\x1bO"},
        KeyCase{"LoneEscapeJustUnderItsWait", "\x1b", 49, {}, "\x1b"},
        KeyCase{"LoneEscapeAtItsWait", "\x1b", 50, {KEY_ESCAPE}, ""},
        KeyCase{"StartOfASequenceAfterTheWaitIsEscapeAndText", "\x1b[", 50, {KEY_ESCAPE, '['}, ""},
        KeyCase{"EscapeThenALetter", "\x1bx", 0, {KEY_ESCAPE, 'x'}, ""},
        KeyCase{"EscapeThenAnAnswer",
                "\x1b"
                "1\r",
                0,
                {KEY_ESCAPE, '1', KEY_ENTER},
                ""},
        KeyCase{"EscapeTwice", "\x1b\x1b[A", 0, {KEY_ESCAPE, E0, KEY_UP}, ""},
        KeyCase{"AltWithAnArrow", "\x1b[1;3D", 0, {E0, KEY_LEFT}, ""},
        KeyCase{"BackspaceEitherWay", "\x7f\b", 0, {KEY_BACKSPACE, KEY_BACKSPACE}, ""},
        KeyCase{"EnterAndControls", "\r\x03\x1a\x13\x11\x16\n", 0, {13, 3, 26, 19, 17, 22, 10}, ""},
        KeyCase{"APaste", "ab c", 0, {'a', 'b', ' ', 'c'}, ""},
        KeyCase{"PolishLettersAreText",
                "\u0105\u017c\u0142\u0104",
                0,
                {T(0xA5), T(0xBE), T(0x88), T(0xA4)},
                ""},
        KeyCase{"CapitalOAcuteIsText", "\u00d3", 0, {T(0xE0)}, ""},
        KeyCase{"NoBreakSpaceIsASpace", "a\u00a0b", 0, {'a', T(' '), 'b'}, ""},
        KeyCase{"ABreveIsRefused", "\u0103", 0, {REFUSED}, ""},
        KeyCase{"TransliteratedAsText",
                "\u201e\u2026\u20ac",
                0,
                {T(','), T(','), T('.'), T('.'), T('.'), T('E'), T('U'), T('R')},
                ""},
        KeyCase{"CharactersWithNoEquivalentAreRefused",
                "\U0001F600"
                "a\u4e2d",
                0,
                {REFUSED, 'a', REFUSED},
                ""},
        KeyCase{"GlyphsOfControlsAreText",
                "\u2190\u25d8\u266a\u2665\u221f",
                0,
                {T(KEY_ESCAPE), T(KEY_BACKSPACE), T(KEY_ENTER), T(3), T(28)},
                ""},
        KeyCase{"DecomposedLettersAreTheirPrecomposedOnes",
                "z\u0307o\u0301e\u0301Z\u0307",
                0,
                {T(0xBE), T(0xA2), T(0x82), T(0xBD)},
                ""},
        KeyCase{"AMarkThatMakesNoLetterOfTheCodePageIsRefused",
                "q\u0307a\u0306",
                0,
                {'q', REFUSED, REFUSED},
                ""},
        KeyCase{"AMarkThatComesAfterItsLetterIsRefused", "\u0301", 0, {REFUSED}, ""},
        KeyCase{"ASplitCharacterWaits", "a\xc4", 0, {'a'}, "\xc4"},
        KeyCase{"ASplitCharacterAfterTheWaitIsRefused", "\xc4", 50, {REFUSED}, ""},
        KeyCase{
            "BrokenUtf8IsRefused", "\xff\xc4x\x80y", 0, {REFUSED, REFUSED, 'x', REFUSED, 'y'}, ""}),
    CaseName());

}  // namespace
