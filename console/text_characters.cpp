#include "console/text_characters.h"

#include <iconv.h>

#include "console/code_page.h"
#include "console/console_constants.h"

namespace {

// The codes that a document file stores a space and a line break as.
constexpr unsigned char STORED_SPACE = 0xC7;
constexpr unsigned char STORED_LINE_BREAK = 0xFF;

// What glibc's transliteration puts where it has nothing better.
constexpr std::string_view NO_TRANSLITERATION = "?";

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// One converter for the whole run: it is asked only for characters that the code page lacks.
iconv_t transliterator() {
    static const iconv_t converter = iconv_open("CP852//TRANSLIT", "UTF-8");
    return converter;
}

std::string transliterated(std::string_view utf8Character) {
    const iconv_t converter = transliterator();
    if (converter == NO_CONVERTER) {
        return {};
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8Character.data());
    std::size_t inLeft = utf8Character.size();
    char bytes[64];
    char* out = bytes;
    std::size_t outLeft = sizeof bytes;
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    const std::string_view made(bytes, static_cast<std::size_t>(out - bytes));
    return made == NO_TRANSLITERATION ? std::string() : std::string(made);
}

// The rule for the two codes a document file cannot keep as they are, over every byte.
std::string keptInADocument(std::string bytes) {
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) == STORED_SPACE) {
            return {};
        }
        if (static_cast<unsigned char>(byte) == STORED_LINE_BREAK) {
            byte = ' ';
        }
    }
    return bytes;
}

constexpr unsigned char KEYS[] = {KEY_ESCAPE, KEY_BACKSPACE, KEY_ENTER};
constexpr unsigned char ANSWER_KEYS[] = {
    KEY_ENTER, '\n', KEY_BACKSPACE, KEY_CTRL_C, KEY_CTRL_D, KEY_CTRL_Z, KEY_CTRL_BACKSLASH,
};

template <std::size_t COUNT>
bool holdsOneOf(std::string_view text, const unsigned char (&keys)[COUNT]) {
    for (const char byte : text) {
        for (const unsigned char key : keys) {
            if (static_cast<unsigned char>(byte) == key) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string documentBytesOf(std::string_view utf8Character) {
    if (utf8Character.empty()) {
        return {};
    }
    if (static_cast<unsigned char>(utf8Character[0]) < 0x80) {
        return utf8Character.size() == 1 ? std::string(utf8Character) : std::string();
    }
    const int byte = byteOfCharacter(utf8Character);
    if (byte >= 0) {
        return keptInADocument(std::string(1, static_cast<char>(byte)));
    }
    return keptInADocument(transliterated(utf8Character));
}

bool actsAsKey(std::string_view text, TypedInto place) {
    return place == TypedInto::KEYS ? holdsOneOf(text, KEYS) : holdsOneOf(text, ANSWER_KEYS);
}
