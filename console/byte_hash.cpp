/*
 * Reduces a run of bytes to 64 bits in the steps of XXH64 with seed 0. Whole 32-byte blocks go
 * through four lanes that are then folded into one state; the length and the remaining bytes
 * follow, and a last mix spreads the state over the result.
 */
#include "console/byte_hash.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::uint64_t PRIME_1 = 0x9E3779B185EBCA87;
constexpr std::uint64_t PRIME_2 = 0xC2B2AE3D27D4EB4F;
constexpr std::uint64_t PRIME_3 = 0x165667B19E3779F9;
constexpr std::uint64_t PRIME_4 = 0x85EBCA77C2B2AE63;
constexpr std::uint64_t PRIME_5 = 0x27D4EB2F165667C5;

// Copied with memcpy because `at` may be unaligned; the swap makes the hash the same on either
// byte order.
std::uint64_t read64(const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

std::uint32_t read32(const char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    return value;
}

// Multiplication carries differences only upwards, so the rotation brings the high bits down
// before the next one.
std::uint64_t mixLane(std::uint64_t lane, std::uint64_t input) {
    return std::rotl(lane + input * PRIME_2, 31) * PRIME_1;
}

std::uint64_t mergeLane(std::uint64_t hash, std::uint64_t lane) {
    return (hash ^ mixLane(0, lane)) * PRIME_1 + PRIME_4;
}

}  // namespace

std::uint64_t hashBytes(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t hash = PRIME_5;
    if (bytes.size() >= 32) {
        // Four chains that do not wait for each other, so that their multiplications overlap.
        std::uint64_t lane1 = PRIME_1 + PRIME_2;
        std::uint64_t lane2 = PRIME_2;
        std::uint64_t lane3 = 0;
        std::uint64_t lane4 = 0 - PRIME_1;
        for (; end - at >= 32; at += 32) {
            lane1 = mixLane(lane1, read64(at));
            lane2 = mixLane(lane2, read64(at + 8));
            lane3 = mixLane(lane3, read64(at + 16));
            lane4 = mixLane(lane4, read64(at + 24));
        }
        hash =
            std::rotl(lane1, 1) + std::rotl(lane2, 7) + std::rotl(lane3, 12) + std::rotl(lane4, 18);
        for (const std::uint64_t lane : {lane1, lane2, lane3, lane4}) {
            hash = mergeLane(hash, lane);
        }
    }
    hash += bytes.size();
    // What the blocks left, at most 31 bytes: 45 bytes make one block, then one step of 8, one of
    // 4 and one of 1.
    for (; end - at >= 8; at += 8) {
        hash = std::rotl(hash ^ mixLane(0, read64(at)), 27) * PRIME_1 + PRIME_4;
    }
    if (end - at >= 4) {
        hash = std::rotl(hash ^ (read32(at) * PRIME_1), 23) * PRIME_2 + PRIME_3;
        at += 4;
    }
    for (; at < end; ++at) {
        // Without the cast, bytes from 0x80 would be sign-extended where char is signed, changing
        // the hash between platforms.
        hash = std::rotl(hash ^ (static_cast<unsigned char>(*at) * PRIME_5), 11) * PRIME_1;
    }
    hash ^= hash >> 33;
    hash *= PRIME_2;
    hash ^= hash >> 29;
    hash *= PRIME_3;
    hash ^= hash >> 32;
    return hash;
}
