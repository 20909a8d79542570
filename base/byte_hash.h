// A 64-bit hash of a run of bytes, for telling texts apart by their hashes alone: where a hash
// matches, the texts are taken to be equal.
#pragma once

#include <cstdint>
#include <string_view>

// XXH64's round and final mixing over eight lanes instead of four, so that a long text is hashed
// in wide vectors where the processor has them, some five times as fast as std::hash.
//
// Every step is a bijection of the state for a given word and of the word for a given state. So
// two texts of one length that differ inside one of their 8-byte words keep different states up to
// the one step that folds the eight lanes into one, where their hashes meet about as seldom as two
// random 64-bit numbers do. Differing only after the last whole stripe of 64 bytes, and there in
// one step (one word, the four bytes after the last word, or one of the last three bytes), they
// always get different hashes. Texts that differ in two words or more are not kept apart: the
// second difference can undo the first, in the same lane or in another one at the fold. By chance
// that too happens about as seldom as two random 64-bit numbers meet, but the hash has no secret
// seed, so a text can be made to meet another.
std::uint64_t hashBytes(std::string_view bytes);
