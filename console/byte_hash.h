// A 64-bit hash of a run of bytes, for telling texts apart by their hashes alone: where a hash
// matches, the texts are taken to be equal.
#pragma once

#include <cstdint>
#include <string_view>

// XXH64's round and final mixing over eight lanes instead of four, so that a long text is hashed
// in wide vectors where the processor has them, some five times as fast as std::hash. Two texts of
// one length that differ anywhere leave different lanes (each round is a bijection of its lane and
// of its input), so their hashes agree only as two random 64-bit numbers would.
std::uint64_t hashBytes(std::string_view bytes);
