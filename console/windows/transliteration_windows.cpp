// Transliteration through Windows' own table of code page 852 and its best fit: a character
// that the table has no fit for comes back as the default character, and is none.
#include <windows.h>

#include "console/transliteration.h"

namespace {

constexpr unsigned CODE_PAGE_852 = 852;

}  // namespace

std::string transliterated(std::string_view utf8Character) {
    wchar_t wide[4];
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Character.data(),
                                               static_cast<int>(utf8Character.size()), wide, 4);
    if (wideLength <= 0) {
        return {};
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CODE_PAGE_852, 0, wide, wideLength, bytes, sizeof bytes,
                                           nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        return {};
    }
    return std::string(bytes, static_cast<std::size_t>(length));
}
