// An open file descriptor that is closed on every path out of the function that opened it.
#pragma once

#include <unistd.h>

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    // Hands the descriptor on: it is no longer closed here.
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }

    // True when the descriptor was open and closed cleanly; a failed close can mean that written
    // data never reached the file.
    bool close() {
        if (fd < 0) {
            return false;
        }
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

  private:
    int fd;
};
