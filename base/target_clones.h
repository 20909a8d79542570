// A function built once for each x86-64 level named, the processor choosing among them when the
// program loads, for the few loops over a whole document whose speed is the vectors'. Only on
// x86-64 Linux, where the loader offers the choice (GNU indirect functions); elsewhere the
// function is built once, for the target's default.
#pragma once

#if defined(__x86_64__) && defined(__linux__)
#define NUPO_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#else
#define NUPO_TARGET_CLONES(...)
#endif
