#include "ui/screen_header.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace {

TEST(ShowHeader, ClearsTheConsoleAndDrawsFourRows) {
    const std::string expected =
        "\f"
        "                              Nupo Information\n" +
        std::string(160, '-') + "                               Nupo Text 0.2\n";
    EXPECT_EQ(runScripted("", "", [] { showHeader(); }), expected);
}

// A name whose bytes all differ from their neighbours, so a row cut in the wrong place shows.
std::string nameOf(std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        name += static_cast<char>('a' + i % 26);
    }
    return name;
}

struct BannerCase : NamedCase {
    std::size_t length;
    // The rows between the two rules.
    std::string middle;
};

class ShowFileBanner : public testing::TestWithParam<BannerCase> {};

TEST_P(ShowFileBanner, CentresShortNamesAndCutsLongOnesIntoFullRows) {
    const BannerCase& banner = GetParam();
    const std::string expected = screen::RULE + banner.middle + screen::RULE;
    EXPECT_EQ(runScripted("", "", [&] { showFileBanner(nameOf(banner.length)); }), expected);
}

const std::string NAME_160 = nameOf(160);

INSTANTIATE_TEST_SUITE_P(
    NameLengths, ShowFileBanner,
    testing::Values(BannerCase{"Length0", 0, std::string(40, ' ') + "\n"},
                    BannerCase{"Length5", 5, std::string(37, ' ') + "abcde\n"},
                    BannerCase{"Length78", 78, " " + nameOf(78) + "\n"},
                    BannerCase{"Length79", 79, nameOf(79) + "\n"},
                    // The second row holds no byte of the name but is still a full row.
                    BannerCase{"Length80", 80, nameOf(80) + std::string(80, ' ')},
                    BannerCase{"Length81", 81, nameOf(81) + std::string(79, ' ')},
                    BannerCase{"Length160", 160, NAME_160 + std::string(80, ' ')}),
    CaseName());

}  // namespace
