// Writing every byte to a descriptor, in the normal flow and in signal handlers alike.
#pragma once

#include <cstddef>

// Writes all `count` bytes to `fd`: through partial writes, interruptions, and a descriptor that
// would block, which it waits for. False when the descriptor fails for good, or when `stop` (when
// given) says so before a write or after an interruption, so that a signal can end a write that
// the other side does not take. Only write and poll: safe in a signal handler.
bool writeAll(int fd, const void* bytes, std::size_t count, bool (*stop)() = nullptr);
