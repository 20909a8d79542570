#include "console/linux/key_decoder_linux.h"

#include <algorithm>
#include <utility>

#include "console/code_page.h"
#include "console/composed_letters.h"
#include "console/console_constants.h"
#include "console/text_characters.h"

namespace {

constexpr unsigned char ESCAPE = 0x1B;
constexpr unsigned char DELETE = 0x7F;
// Once this much of a sequence has come without its final byte, it is dropped without waiting.
constexpr std::size_t LONGEST_SEQUENCE = 32;

DecodedKey nothingYet() {
    return DecodedKey{};
}

DecodedKey oneCode(std::size_t used, int code) {
    DecodedKey key;
    key.used = used;
    key.count = 1;
    key.codes[0] = code;
    return key;
}

DecodedKey twoCodes(std::size_t used, int second) {
    DecodedKey key = oneCode(used, KEY_EXTENDED);
    key.count = 2;
    key.codes[1] = second;
    return key;
}

DecodedKey refused(std::size_t used) {
    DecodedKey key;
    key.used = used;
    key.refused = true;
    return key;
}

DecodedKey text(std::size_t used, std::string bytes) {
    DecodedKey key;
    key.used = used;
    key.text = std::move(bytes);
    return key;
}

bool isFinalByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || byte == '$';
}

// Parameter and intermediate bytes of a control sequence.
bool isInnerByte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

// The number that a sequence's parameters start with, -1 when they do not start with one.
int firstParameter(std::string_view parameters) {
    int number = -1;
    for (const char byte : parameters) {
        if (byte < '0' || byte > '9') {
            break;
        }
        number = (number < 0 ? 0 : number * 10) + (byte - '0');
        if (number > 1000) {
            return -1;
        }
    }
    return number;
}

// The keys of the sequences that end in '~', by their first parameter: Home and End as tmux and
// the Linux console send them too, and the function keys with their console codes.
struct TildeKey {
    int number;
    int code;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, KEY_HOME},      {2, KEY_INSERT}, {3, KEY_DELETE}, {4, KEY_END}, {5, KEY_PAGE_UP},
    {6, KEY_PAGE_DOWN}, {7, KEY_HOME},   {8, KEY_END},    {11, 59},     {12, 60},
    {13, 61},           {14, 62},        {15, 63},        {17, 64},     {18, 65},
    {19, 66},           {20, 67},        {21, 68},        {23, 133},    {24, 134},
};

int codeOfTildeSequence(int number) {
    for (const TildeKey& key : TILDE_KEYS) {
        if (key.number == number) {
            return key.code;
        }
    }
    return KEY_OTHER;
}

int codeOfSequence(std::string_view parameters, unsigned char final) {
    if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') {
        return KEY_OTHER;  // private sequences: reports and mouse events, no keys
    }
    switch (final) {
        case 'A':
        case 'a':  // rxvt's modified arrows
            return KEY_UP;
        case 'B':
        case 'b':
            return KEY_DOWN;
        case 'C':
        case 'c':
            return KEY_RIGHT;
        case 'D':
        case 'd':
            return KEY_LEFT;
        case 'H':
            return KEY_HOME;
        case 'F':
            return KEY_END;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return 59 + final - 'P';
        case 'Z':
            return 15;  // Shift-Tab
        case '~':
        case '$':
        case '^':  // rxvt's Control-modified editing keys
            return codeOfTildeSequence(firstParameter(parameters));
        default:
            return KEY_OTHER;
    }
}

// A number of a terminal's report, all digits; -1 when it is not one.
int reportedNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) {
        return -1;
    }
    int number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        number = number * 10 + (digit - '0');
    }
    return number;
}

// A private mode's setting as the terminal reports it, ESC [ ? mode ; setting $ y, which has come
// up to its '$' at `dollar`: used up whole once its last byte has come, with nothing typed.
DecodedKey decodeModeReport(std::string_view bytes, std::size_t dollar, int quietMs) {
    if (dollar + 1 == bytes.size()) {
        return quietMs < ESCAPE_WAIT_MS ? nothingYet() : twoCodes(dollar + 1, KEY_OTHER);
    }
    if (bytes[dollar + 1] != 'y') {
        return twoCodes(dollar + 1, KEY_OTHER);
    }
    DecodedKey report;
    report.used = dollar + 2;
    const std::string_view parameters = bytes.substr(3, dollar - 3);
    const std::size_t semicolon = parameters.find(';');
    report.modeAnswered = std::max(0, reportedNumber(parameters.substr(0, semicolon)));
    report.modeSetting = semicolon == std::string_view::npos
                             ? 0
                             : std::max(0, reportedNumber(parameters.substr(semicolon + 1)));
    return report;
}

// `bytes` starts with ESC and then '[' or 'O'.
DecodedKey decodeSequence(std::string_view bytes, int quietMs) {
    std::size_t at = 2;
    // The Linux console's function keys: ESC [ [ and one letter.
    if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') {
        at = 3;
    }
    // rxvt ends its Shift-modified editing keys with '$', which is otherwise an intermediate byte.
    while (at < bytes.size() && isInnerByte(static_cast<unsigned char>(bytes[at])) &&
           bytes[at] != '$') {
        ++at;
    }
    if (at == bytes.size() && at >= LONGEST_SEQUENCE) {
        return twoCodes(at, KEY_OTHER);
    }
    if (at == bytes.size()) {
        return quietMs < ESCAPE_WAIT_MS ? nothingYet() : oneCode(1, KEY_ESCAPE);
    }
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (!isFinalByte(final)) {
        // Cut short by a byte that belongs to no sequence: what came so far is dropped.
        return twoCodes(at, KEY_OTHER);
    }
    if (at == 3 && bytes[2] == '[') {
        return twoCodes(at + 1, KEY_OTHER);
    }
    if (final == '$' && bytes[1] == '[' && at > 3 && bytes[2] == '?') {
        return decodeModeReport(bytes, at, quietMs);
    }
    return twoCodes(at + 1, codeOfSequence(bytes.substr(2, at - 2), final));
}

DecodedKey decodeEscape(std::string_view bytes, int quietMs) {
    if (bytes.size() == 1) {
        return quietMs < ESCAPE_WAIT_MS ? nothingYet() : oneCode(1, KEY_ESCAPE);
    }
    if (bytes[1] == '[' || bytes[1] == 'O') {
        return decodeSequence(bytes, quietMs);
    }
    return oneCode(1, KEY_ESCAPE);  // the next byte stays: Alt with a key is Escape, then the key
}

DecodedKey decodeCharacter(std::string_view bytes, int quietMs) {
    const TypedCharacter character = typedCharacterAt(bytes);
    if (character.length == 0) {
        return quietMs < ESCAPE_WAIT_MS ? nothingYet() : refused(bytes.size());
    }
    std::string kept = documentBytesOf(character.utf8);
    if (kept.empty()) {
        return refused(character.length);
    }
    return text(character.length, std::move(kept));
}

// A letter with the combining mark that comes with it is the precomposed letter, taken as a
// character; a letter whose mark has not come yet is taken alone.
DecodedKey decodeAscii(std::string_view bytes) {
    std::string letter;
    const std::size_t composed = terminalSendsUtf8() ? composedLetterAt(bytes, letter) : 0;
    if (composed == 0) {
        return oneCode(1, static_cast<unsigned char>(bytes[0]));
    }
    std::string inDocument = documentBytesOf(letter);
    return inDocument.empty() ? refused(composed) : text(composed, std::move(inDocument));
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, int quietMs) {
    if (bytes.empty()) {
        return nothingYet();
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == ESCAPE) {
        return decodeEscape(bytes, quietMs);
    }
    if (first == DELETE) {
        return oneCode(1, KEY_BACKSPACE);
    }
    if (first < 0x80) {
        return decodeAscii(bytes);
    }
    return decodeCharacter(bytes, quietMs);
}
