// Documents in the editor's own file format, written for tests and benchmarks to open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Writes `text` (bytes of the code page, '\n' for a line break) as a document file: "SIZE CURSOR "
// and one byte per cell, a space stored as 0xC7 and a line break as 0xFF, with the cursor mark
// after the last byte of the text. False when the file could not be written whole.
bool writeDocument(const std::string& path, std::string_view text);
// The same with the cursor mark in front of the byte at `cursor` (at most the text's size).
bool writeDocument(const std::string& path, std::string_view text, std::size_t cursor);
// The bytes that writeDocument writes, for a test to compare a file with.
std::string documentBytes(std::string_view text, std::size_t cursor);
