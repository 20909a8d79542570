// The bytes that a terminal takes for controls of its own rather than text: below the space, and
// Delete. No byte of them may reach a terminal where text is meant.
#pragma once

constexpr bool isControlByte(char byte) {
    return (byte >= 0 && byte < ' ') || byte == 0x7F;
}
