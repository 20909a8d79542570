// A 64-bit hash of a run of bytes, for telling texts apart by their hashes alone: where a hash
// matches, the texts are taken to be equal.
#pragma once

#include <cstdint>
#include <string_view>

// XXH64's round and final mixing over eight lanes instead of four, so that a long text is hashed
// in wide vectors where the processor has them, some five times as fast as std::hash. Every step is
// a bijection of the state for a given input and of the input for a given state, so two texts of
// one length that differ anywhere keep different states but for the one step that folds the eight
// lanes into one, where their hashes meet about as seldom as two random 64-bit numbers do.
std::uint64_t hashBytes(std::string_view bytes);
