// The byte hash is XXH64: a constant or a rotation mistyped would still give a hash, only a worse
// one, and a match of two hashes is taken as two equal texts.
#include "console/byte_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

struct KnownHash {
    std::string_view text;
    std::uint64_t hash;
};

// XXH64 with seed 0, from the reference library. Together the lengths take every path: no whole
// lane round, one and two rounds, then tails of 8, 4 and single bytes.
constexpr KnownHash KNOWN[] = {
    {"", 0xEF46DB3751D8E999},
    {"a", 0xD24EC4F1A98C6E5B},
    {"abc", 0x44BC2CF5AD770999},
    {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1},
    {"Ala ma kota, a kot ma Ale; tekst dluzszy niz trzydziesci dwa bajty, by szly cztery tory "
     "naraz.",
     0x296A940D2EB02001},
};

TEST(ByteHashTest, GivesTheReferenceHashAtEveryLength) {
    for (const KnownHash& known : KNOWN) {
        EXPECT_EQ(hashBytes(known.text), known.hash) << known.text.size() << " bytes";
    }
}

}  // namespace
