// The stream buffer of an output that holds its bytes itself: it has no buffer of its own, and
// hands every byte that the program writes straight on, one or many at a time, to the function it
// was made with; a flush calls the other, when there is one.
#pragma once

#include <streambuf>
#include <string_view>

class HandingStream : public std::streambuf {
  public:
    using Take = void (*)(std::string_view bytes);
    using Flush = bool (*)();

    explicit HandingStream(Take taking, Flush flushing = nullptr) : take(taking), flush(flushing) {}

  protected:
    int_type overflow(int_type byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    // -1 when the flush failed.
    int sync() override;

  private:
    Take take;
    Flush flush;
};
