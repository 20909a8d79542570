/*
 * Sets up no put area, so each single character reaches overflow and is handed on as a one-byte
 * view valid only during that call.
 */
#include "console/handing_stream.h"

HandingStream::int_type HandingStream::overflow(int_type byte) {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
        const char character = traits_type::to_char_type(byte);
        take(std::string_view(&character, 1));
    }
    return traits_type::not_eof(byte);
}

std::streamsize HandingStream::xsputn(const char* bytes, std::streamsize count) {
    take(std::string_view(bytes, static_cast<std::size_t>(count)));
    return count;
}

int HandingStream::sync() {
    // Without a flush function, syncing succeeds.
    return flush == nullptr || flush() ? 0 : -1;
}
