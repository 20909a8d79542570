/*
 * Gathers output in a 64 KiB buffer and writes it to one descriptor when the next bytes do not fit
 * or putFileSink is called. All functions share one stream object, so openFileSink must come first
 * to set its descriptor and buffer. Flushing the stream writes nothing, since sync is not
 * overridden.
 */
#include "console/linux/file_sink_linux.h"

#include <algorithm>

#include "base/write_all.h"
#include "console/linux/ending_signals_linux.h"

namespace {

constexpr std::size_t HELD_MOST = 1 << 16;

bool endingSignalCame() {
    return endingSignalNumber() != 0;
}

class FileStream : public std::streambuf {
  public:
    void start(int descriptor) {
        fd = descriptor;
        failed = false;
        setp(held, held + HELD_MOST);
    }
    void writeHeld() {
        write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(held, held + HELD_MOST);
    }
    bool failed = false;

  protected:
    int_type overflow(int_type byte) override {
        // Empties the buffer even when the write fails, so the byte below has room.
        writeHeld();
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(byte);
            pbump(1);
        }
        return traits_type::not_eof(byte);
    }
    // A piece larger than what is left of the buffer goes out at once, after what is held.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        const auto size = static_cast<std::size_t>(count);
        if (size <= static_cast<std::size_t>(epptr() - pptr())) {
            traits_type::copy(pptr(), bytes, size);
            pbump(static_cast<int>(count));
            return count;
        }
        writeHeld();
        write(bytes, size);
        return count;
    }

  private:
    // A file gets every byte; after a failure, none.
    void write(const char* bytes, std::size_t count) {
        // The first failure lasts until start; overflow and xsputn still report success, so only
        // fileSinkFailed reveals it.
        if (!failed && count > 0) {
            failed = !writeAll(fd, bytes, count, endingSignalCame);
        }
    }

    int fd = -1;
    char held[HELD_MOST];
};

FileStream& stream() {
    // Never destroyed, so output during program exit still finds a valid buffer.
    static FileStream* fileStream = new FileStream;
    return *fileStream;
}

}  // namespace

std::streambuf& openFileSink(int fd) {
    stream().start(fd);
    return stream();
}

void putFileSink() {
    stream().writeHeld();
}

void clearFileSink() {
    stream().sputc('\f');
}

bool fileSinkFailed() {
    return stream().failed;
}
