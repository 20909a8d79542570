// A match of two hashes is taken as two equal texts, so a hash that loses a byte anywhere (a lane
// left out of the merge, a tail not mixed in, a stripe read short) would show a changed screen as
// unchanged.
#include "base/byte_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace {

// Not a repeating pattern, so that no two words of a stripe are alike.
std::string sampleText(std::size_t length) {
    std::string text;
    std::uint32_t state = 12345;
    for (std::size_t at = 0; at < length; ++at) {
        state = state * 1103515245 + 12345;
        text.push_back(static_cast<char>(state >> 24));
    }
    return text;
}

// Up to three stripes of eight words and every tail after them: each byte of every length is
// changed in one bit.
TEST(ByteHashTest, AChangedByteAnywhereChangesTheHash) {
    const std::string whole = sampleText(200);
    for (std::size_t length = 1; length <= whole.size(); ++length) {
        const std::string text = whole.substr(0, length);
        const std::uint64_t hash = hashBytes(text);
        for (std::size_t at = 0; at < length; ++at) {
            for (const int bit : {0, 7}) {
                std::string changed = text;
                changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
                ASSERT_NE(hashBytes(changed), hash) << "length " << length << ", byte " << at;
            }
        }
    }
}

TEST(ByteHashTest, TextsOfZerosDifferByTheirLength) {
    std::set<std::uint64_t> hashes;
    for (std::size_t length = 0; length <= 300; ++length) {
        EXPECT_TRUE(hashes.insert(hashBytes(std::string(length, '\0'))).second) << length;
    }
}

// The lanes start apart and are merged in order: the same words in other lanes are another text.
TEST(ByteHashTest, WordsSwappedBetweenLanesChangeTheHash) {
    const std::string text = sampleText(64 * 3);
    for (std::size_t first = 0; first < 8; ++first) {
        for (std::size_t second = first + 1; second < 8; ++second) {
            std::string swapped = text;
            for (std::size_t byte = 0; byte < 8; ++byte) {
                std::swap(swapped[64 + 8 * first + byte], swapped[64 + 8 * second + byte]);
            }
            EXPECT_NE(hashBytes(swapped), hashBytes(text)) << "words " << first << ", " << second;
        }
    }
}

// The stripes are taken in turn by two sets of lanes that start apart and are folded in order: the
// same stripes in another order are another text.
TEST(ByteHashTest, StripesSwappedChangeTheHash) {
    for (std::size_t stripes = 2; stripes <= 5; ++stripes) {
        const std::string text = sampleText(64 * stripes);
        for (std::size_t first = 0; first < stripes; ++first) {
            for (std::size_t second = first + 1; second < stripes; ++second) {
                std::string swapped = text;
                for (std::size_t byte = 0; byte < 64; ++byte) {
                    std::swap(swapped[64 * first + byte], swapped[64 * second + byte]);
                }
                EXPECT_NE(hashBytes(swapped), hashBytes(text))
                    << stripes << " stripes, " << first << " and " << second << " swapped";
            }
        }
    }
}

TEST(ByteHashTest, TheSameTextHashesAlikeAtAnyAddress) {
    const std::string text = sampleText(1000);
    for (std::size_t shift = 1; shift < 8; ++shift) {
        const std::string moved = std::string(shift, 'x') + text;
        EXPECT_EQ(hashBytes(std::string_view(moved).substr(shift)), hashBytes(text)) << shift;
    }
}

}  // namespace
