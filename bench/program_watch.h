// Whether the program under test has taken the keys it was sent and waits for more, as the
// kernel tells of it in /proc: the bytes that it has read so far, and the system call that it is
// blocked in. A key that changes nothing on the terminal (one far above the window) sends no byte,
// so its answer can only be told by the program being done with it.
#pragma once

#include <sys/types.h>

#include <cstdint>

class ProgramWatch {
  public:
    explicit ProgramWatch(pid_t pid);
    ~ProgramWatch();
    ProgramWatch(const ProgramWatch&) = delete;
    ProgramWatch& operator=(const ProgramWatch&) = delete;

    bool available() const { return syscallFile >= 0 && ioFile >= 0; }
    // Every byte that the program's main thread, which reads the keys, has read so far, from any
    // file (its rchar); 0 when it cannot be read.
    std::uint64_t bytesTaken() const;
    // Whether the program's main thread is blocked in a wait for input (read, poll, select and
    // their kin). One that is running, runnable, or blocked in a write is not waiting.
    bool waiting() const;

  private:
    int syscallFile = -1;
    int ioFile = -1;
};
