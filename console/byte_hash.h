// A 64-bit hash of a run of bytes, for telling texts apart by their hashes alone: where a hash
// matches, the texts are taken to be equal.
#pragma once

#include <cstdint>
#include <string_view>

// The XXH64 function with seed 0: four independent lanes of 8 bytes each, so that a long text is
// hashed several times faster than by std::hash, with as good a spread of its 64 bits.
std::uint64_t hashBytes(std::string_view bytes);
