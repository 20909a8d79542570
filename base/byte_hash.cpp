#include "base/byte_hash.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "base/target_clones.h"

// Built for the widest vectors of x86-64 and the plain loop: eight lanes of 64-bit
// multiplications fill one AVX-512 register, where without it the plain loop is faster than the
// narrower vectors.

namespace {

constexpr std::uint64_t PRIME_1 = 0x9E3779B185EBCA87;
constexpr std::uint64_t PRIME_2 = 0xC2B2AE3D27D4EB4F;
constexpr std::uint64_t PRIME_3 = 0x165667B19E3779F9;
constexpr std::uint64_t PRIME_4 = 0x85EBCA77C2B2AE63;
constexpr std::uint64_t PRIME_5 = 0x27D4EB2F165667C5;

constexpr int LANES = 8;
constexpr std::size_t STRIPE = LANES * sizeof(std::uint64_t);

// The hash is only ever compared within one run, so the words are read in the processor's order.
std::uint64_t read64(const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t read32(const char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint64_t mixLane(std::uint64_t lane, std::uint64_t input) {
    return std::rotl(lane + input * PRIME_2, 31) * PRIME_1;
}

// Every whole stripe through the lanes. Two sets of lanes take the stripes in turn, so that one
// stripe's multiplications need not wait for those of the stripe before; the sets start apart, as
// do the lanes, so that words swapped between lanes or sets do not give the same lanes swapped.
NUPO_TARGET_CLONES("arch=x86-64-v4", "default")
void mixStripes(const char* at, std::size_t stripes, std::uint64_t* lanes) {
    // Kept in local arrays: the text is read as chars, which could alias the caller's lanes.
    std::uint64_t even[LANES];
    std::uint64_t odd[LANES];
    for (int lane = 0; lane < LANES; ++lane) {
        even[lane] = PRIME_1 * static_cast<std::uint64_t>(2 * lane + 1) + PRIME_2;
        odd[lane] = PRIME_1 * static_cast<std::uint64_t>(2 * lane + 2 * LANES + 1) + PRIME_2;
    }
    std::size_t stripe = 0;
    for (; stripe + 2 <= stripes; stripe += 2, at += 2 * STRIPE) {
        std::uint64_t words[2 * LANES];
        std::memcpy(words, at, sizeof words);
        // Unrolled, so that the plain loop too keeps every lane in a register.
#pragma GCC unroll 8
        for (int lane = 0; lane < LANES; ++lane) {
            even[lane] = mixLane(even[lane], words[lane]);
        }
#pragma GCC unroll 8
        for (int lane = 0; lane < LANES; ++lane) {
            odd[lane] = mixLane(odd[lane], words[LANES + lane]);
        }
    }
    if (stripe < stripes) {
        std::uint64_t words[LANES];
        std::memcpy(words, at, sizeof words);
        for (int lane = 0; lane < LANES; ++lane) {
            even[lane] = mixLane(even[lane], words[lane]);
        }
    }
    for (int lane = 0; lane < LANES; ++lane) {
        lanes[lane] = mixLane(even[lane], odd[lane]);
    }
}

// The lanes into one hash, in order: each is mixed in with a different rotation and step.
std::uint64_t mergeLanes(const std::uint64_t* lanes) {
    std::uint64_t hash = 0;
    for (int lane = 0; lane < LANES; ++lane) {
        hash += std::rotl(lanes[lane], 1 + 7 * lane);
    }
    for (int lane = 0; lane < LANES; ++lane) {
        hash = (hash ^ mixLane(0, lanes[lane])) * PRIME_1 + PRIME_4;
    }
    return hash;
}

}  // namespace

std::uint64_t hashBytes(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t hash = PRIME_5;
    if (bytes.size() >= STRIPE) {
        std::uint64_t lanes[LANES];
        const std::size_t stripes = bytes.size() / STRIPE;
        mixStripes(at, stripes, lanes);
        at += stripes * STRIPE;
        hash = mergeLanes(lanes);
    }
    hash += bytes.size();
    for (; end - at >= 8; at += 8) {
        hash = std::rotl(hash ^ mixLane(0, read64(at)), 27) * PRIME_1 + PRIME_4;
    }
    if (end - at >= 4) {
        hash = std::rotl(hash ^ (read32(at) * PRIME_1), 23) * PRIME_2 + PRIME_3;
        at += 4;
    }
    for (; at < end; ++at) {
        hash = std::rotl(hash ^ (static_cast<unsigned char>(*at) * PRIME_5), 11) * PRIME_1;
    }
    hash ^= hash >> 33;
    hash *= PRIME_2;
    hash ^= hash >> 29;
    hash *= PRIME_3;
    hash ^= hash >> 32;
    return hash;
}
