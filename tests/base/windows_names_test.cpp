// Names as Windows takes them: which it can give a file, and UTF-8 to UTF-16 and back.
#include "base/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct NameCase {
    const char* name;
    bool usable;
};

TEST(WindowsNamesTest, RefusesDevicesAndWhatWindowsCannotNameAFile) {
    const NameCase cases[] = {
        {"notatki.qzn", true},
        {"Notatki", true},
        {"moje notatki.qzn", true},
        {"C:\\Users\\ja\\notatki.qzn", true},
        {"c:notatki.qzn", true},
        {"C:/dane/./notatki.qzn", true},
        {"..\\dane\\notatki.qzn", true},
        {"\\\\serwer\\dane\\notatki.qzn", true},
        {".qzn", true},
        {".nupo-save-abc123", true},
        {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.qzn", true},
        {"CONSOLE.qzn", true},
        {"CON1", true},
        {"COM0", true},
        {"COM10.qzn", true},
        {"LPT.qzn", true},
        {"NULL", true},
        {"xCON", true},
        {"a.CON", true},
        // Devices, whatever the case, the extension, the folder or the spaces before the dot.
        {"CON", false},
        {"con", false},
        {"Con.qzn", false},
        {"con.tar.gz", false},
        {"con .qzn", false},
        {"PRN", false},
        {"aux.qzn", false},
        {"NUL", false},
        {"nul.qzn", false},
        {"COM1", false},
        {"com9.qzn", false},
        {"LPT1", false},
        {"lpt9.txt", false},
        {"COM\xC2\xB9", false},
        {"LPT\xC2\xB3.qzn", false},
        {"CONIN$", false},
        {"conout$.qzn", false},
        {"C:\\dane\\CON", false},
        {"dane/nul/notatki.qzn", false},
        // Names that no file can have.
        {"notatki.", false},
        {"notatki.qzn.", false},
        {"notatki ", false},
        {"dane.\\notatki.qzn", false},
        {"a<b", false},
        {"a>b", false},
        {"ab:c", false},  // the stream c of the file ab
        {"a:b", true},    // the file b in the current folder of drive A
        {"C:\\a:b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"a\tb", false},
        {"a\x1F"
         "b",
         false},
        {"\x01", false},
        {"", false},
        {"C:", false},
        {"\\", false},
        // Devices named past the checks of a name; a file on a share and one in the current folder.
        {"\\\\.\\PhysicalDrive0", false},
        {"//./pipe/nupo", false},
        {"\\\\?\\C:\\dane\\notatki.qzn", false},
        {"\\\\.", false},
        {"\\\\serwer\\dane\\notatki.qzn", true},
        {".\\notatki.qzn", true},
    };
    for (const NameCase& name : cases) {
        EXPECT_EQ(windowsCanUseName(name.name), name.usable) << testing::PrintToString(name.name);
    }
    EXPECT_FALSE(windowsCanUseName("a\0b"s));
}

TEST(WindowsNamesTest, ConvertsUtf8ToUtf16AndBack) {
    struct Conversion {
        std::string utf8;
        std::u16string utf16;
    };
    const Conversion conversions[] = {
        {"", u""},
        {"notatki.qzn", u"notatki.qzn"},
        {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84",
         u"za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
        {"\xE2\x95\x91", u"\u2551"},
        {"\xEF\xBF\xBD", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Conversion& conversion : conversions) {
        std::u16string wide;
        ASSERT_TRUE(utf16NameOf(conversion.utf8, wide)) << testing::PrintToString(conversion.utf8);
        EXPECT_EQ(wide, conversion.utf16) << testing::PrintToString(conversion.utf8);
        EXPECT_EQ(utf8NameOf(conversion.utf16), conversion.utf8);
    }
}

TEST(WindowsNamesTest, MalformedUtf8HasNoUtf16Form) {
    const char* const malformed[] = {
        "\x80",
        "\xC5",
        ("\xC5"
         "a"),
        "\xC0\x80",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const char* bytes : malformed) {
        std::u16string wide = u"untouched";
        EXPECT_FALSE(utf16NameOf("plik"s + bytes, wide)) << testing::PrintToString(bytes);
        EXPECT_EQ(wide, u"untouched");
    }
}

// Windows lets a name hold a surrogate without its pair; no UTF-8 spells it, and the byte that
// stands for it is refused by every later conversion.
TEST(WindowsNamesTest, ALoneSurrogateBecomesAByteThatIsNoUtf8) {
    EXPECT_EQ(utf8NameOf(u"a\xD800"
                         "b"),
              "a\xFF"
              "b");
    EXPECT_EQ(utf8NameOf(u"a\xDC00"), "a\xFF");
    EXPECT_EQ(utf8NameOf(u"\xDC00\xD800"), "\xFF\xFF");
    std::u16string wide;
    EXPECT_FALSE(utf16NameOf(utf8NameOf(u"a\xD800"), wide));
}

TEST(WindowsNamesTest, OnlyAStarOrAQuestionMarkMakesAPattern) {
    EXPECT_TRUE(isWildcardPattern(u"*.qzn"));
    EXPECT_TRUE(isWildcardPattern(u"notatk?.qzn"));
    EXPECT_TRUE(isWildcardPattern(u"C:\\dane\\*"));
    EXPECT_FALSE(isWildcardPattern(u"notatki.qzn"));
    EXPECT_FALSE(isWildcardPattern(u"[a].qzn"));
    EXPECT_FALSE(isWildcardPattern(u""));
}

}  // namespace
