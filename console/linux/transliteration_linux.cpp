// Transliteration through glibc's iconv, in the program's locale, which stays "C".
#include <iconv.h>

#include "console/transliteration.h"

namespace {

// What glibc's transliteration puts where it has nothing better.
constexpr std::string_view NO_TRANSLITERATION = "?";

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// One converter for the whole run: it is asked only for characters that the code page lacks.
iconv_t transliterator() {
    static const iconv_t converter = iconv_open("CP852//TRANSLIT", "UTF-8");
    return converter;
}

}  // namespace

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
