// Where the screens go when standard output is no terminal (a file, a pipe): every byte as the
// program wrote it, a clear as a form feed, held in one buffer and written once it is full or the
// program waits.
#pragma once

#include <streambuf>

// The stream that std::cout is to write through, for `fd`.
std::streambuf& openFileSink(int fd);
// Writes what is held.
void putFileSink();
// A clear: a form feed among the bytes.
void clearFileSink();
// Whether a write failed for good (a closed pipe, a full disk) or an ending signal cut one short.
bool fileSinkFailed();
