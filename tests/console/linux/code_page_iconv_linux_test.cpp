// The code page's own table against glibc's CP852 through iconv, which the names of the Linux
// program were converted with before: every byte, every character and malformed UTF-8 alike.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "console/code_page.h"

namespace {

// iconv's answer, or nullopt-like false when it refuses the text.
bool iconvConverts(const char* to, const char* from, const std::string& input,
                   std::string& output) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no iconv conversion from " << from << " to " << to;
        return false;
    }
    std::string result(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
        return false;
    }
    result.resize(result.size() - outLeft);
    output = result;
    return true;
}

std::string utf8Of(char32_t character) {
    std::string utf8;
    const std::string input(reinterpret_cast<const char*>(&character), sizeof character);
    iconvConverts("UTF-8", "UTF-32LE", input, utf8);
    return utf8;
}

void expectSameFromUtf8(const std::string& utf8) {
    std::string ours = "untouched";
    std::string glibcs;
    const bool converted = convertNameFromUtf8(utf8, ours);
    ASSERT_EQ(converted, iconvConverts("CP852", "UTF-8", utf8, glibcs))
        << testing::PrintToString(utf8);
    if (converted) {
        EXPECT_EQ(ours, glibcs) << testing::PrintToString(utf8);
    } else {
        EXPECT_EQ(ours, "untouched");
    }
}

TEST(CodePageIconvTest, EveryByteBecomesWhatIconvMakesOfIt) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string name(1, static_cast<char>(byte));
        std::string ours;
        std::string glibcs;
        ASSERT_TRUE(convertNameToUtf8(name, ours));
        ASSERT_TRUE(iconvConverts("UTF-8", "CP852", name, glibcs));
        EXPECT_EQ(ours, glibcs) << byte;
    }
}

TEST(CodePageIconvTest, EveryCharacterIsTakenOrRefusedAsIconvDoes) {
    for (char32_t character = 1; character < 0x30000; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) {
            continue;  // no UTF-8 form
        }
        expectSameFromUtf8("a" + utf8Of(character) + "z");
    }
}

TEST(CodePageIconvTest, MalformedUtf8IsRefusedAsIconvRefusesIt) {
    const char* const malformed[] = {
        "\x80",  // a continuation with no lead
        "\xC5",  // a lead with no continuation
        ("\xC5"
         "a"),               // a lead cut short by ASCII
        "\xC0\x80",          // NUL in two bytes
        "\xC1\xBF",          // 0x7F in two bytes
        "\xE0\x80\x80",      // three bytes for what takes one
        "\xED\xA0\x80",      // a surrogate
        "\xF0\x80\x80\x80",  // four bytes for what takes one
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
    };
    for (const char* bytes : malformed) {
        expectSameFromUtf8(bytes);
        expectSameFromUtf8(std::string("plik") + bytes + ".qzn");
    }
}

}  // namespace
