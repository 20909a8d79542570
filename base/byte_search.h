// Finding a byte from the end of a long run of bytes (the last line break of a screen that holds
// hundreds of KiB), eight bytes at a time, with nothing but the language.
#pragma once

#include <cstddef>
#include <string_view>

// The index of the last `byte` in `bytes`, std::string_view::npos when there is none.
std::size_t lastIndexOf(std::string_view bytes, char byte);
