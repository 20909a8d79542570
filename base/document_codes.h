// The codes that a document file stores a space and a line break as, in place of the bytes
// themselves. The file's format is built on them, and what a typed or imported character may
// become is ruled by them: a character whose byte is one of them cannot be kept as itself.
#pragma once

constexpr unsigned char SPACE_CODE = 0xC7;
constexpr unsigned char LINE_BREAK_CODE = 0xFF;
