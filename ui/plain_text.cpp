#include "ui/plain_text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "base/utf8.h"
#include "console/code_page.h"
#include "console/console.h"
#include "console/text_characters.h"
#include "document/cell_array.h"
#include "document/document_file.h"
#include "document/text_buffer.h"
#include "ui/command_line.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view STANDARD_INPUT = "-";

int fail(const std::string& fileName, const std::string& what) {
    std::cerr << "nupo: " << shownArgument(fileName) << ": " << what << '\n' << std::flush;
    return EXIT_FAILED;
}

// The cells but the mark, each line break as a newline.
std::string textOf(const TextBuffer& buffer) {
    std::string text;
    text.reserve(static_cast<std::size_t>(buffer.size));
    for (std::int32_t cell = 0; cell < buffer.size; ++cell) {
        const auto byte = static_cast<char>(buffer.cells.get()[cell].getChar());
        if (cell != buffer.cursor) {
            text += byte == static_cast<char>(LINE_BREAK) ? '\n' : byte;
        }
    }
    return text;
}

// A set that iconv lacks gets the UTF-8 that the console falls back on too.
std::string inTerminalSet(const std::string& text) {
    std::string converted;
    if (plainTextFromCodePage(localeCharacterSet(), text, converted) ||
        plainTextFromCodePage("UTF-8", text, converted)) {
        return converted;
    }
    return text;
}

bool readWhole(const std::string& name, std::string& bytes) {
    if (name == STANDARD_INPUT) {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        return false;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// UTF-8 when the bytes are UTF-8, else the locale's set when they are text of it.
bool asUtf8(const std::string& bytes, std::string& utf8) {
    if (plainTextToUtf8("UTF-8", bytes, utf8) ||
        plainTextToUtf8(localeCharacterSet(), bytes, utf8)) {
        if (utf8.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) {
            utf8.erase(0, BYTE_ORDER_MARK.size());
        }
        return true;
    }
    return false;
}

std::string codePointOf(std::string_view character) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "U+%04X",
                  static_cast<unsigned>(decodeUtf8(character).value));
    return digits;
}

// The document's cells from UTF-8 text, a CR LF as one line break and a lone CR as one too; false,
// with the line and the character in `refused`, at the first character that has no equivalent.
bool cellsOf(const std::string& utf8, std::string& cells, std::string& refused) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < utf8.size();) {
        if (utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
            ++at;
            continue;
        }
        if (utf8[at] == '\n' || utf8[at] == '\r') {
            cells += static_cast<char>(LINE_BREAK);
            ++line;
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(static_cast<unsigned char>(utf8[at]));
        const std::string_view character(utf8.data() + at, length);
        const std::string bytes = documentBytesOfPlainText(character);
        if (bytes.empty()) {
            refused = "wiersz " + std::to_string(line) + ": znak " + codePointOf(character) +
                      " nie ma odpowiednika w stronie kodowej 852";
            return false;
        }
        cells += bytes;
        at += length;
    }
    return true;
}

// The cells with the mark after them, in one array of their size.
bool fillDocument(const std::string& cells, TextBuffer& document) {
    if (cells.size() >= static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    const auto size = static_cast<std::int32_t>(cells.size() + 1);
    OwnedCells array(allocateCells(size));
    if (!array) {
        return false;
    }
    for (std::int32_t cell = 0; cell + 1 < size; ++cell) {
        array.get()[cell] =
            CharCell(static_cast<unsigned char>(cells[static_cast<std::size_t>(cell)]));
    }
    array.get()[size - 1] = CharCell(CURSOR_MARK);
    document.cells = std::move(array);
    document.size = size;
    document.cursor = size - 1;
    return true;
}

}  // namespace

int exportText(const std::string& documentName) {
    TextBuffer document;
    switch (readDocumentFile(document, documentName)) {
        case LoadResult::notOpened:
            return fail(documentName, "nie mozna otworzyc pliku");
        case LoadResult::notADocument:
            return fail(documentName, "to nie jest dokument Nupo Text");
        case LoadResult::loaded:
            break;
    }
    std::cout << inTerminalSet(textOf(document)) << std::flush;
    return std::cout ? 0 : EXIT_FAILED;
}

int importText(const std::string& textName, const std::string& documentName) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(documentName, error))) {
        return fail(documentName, "plik juz istnieje i nie zostanie zastapiony");
    }
    // The editor opens only names that code page 852 can spell.
    std::string nameInCodePage;
    if (!nameFromFileSystem(documentName, nameInCodePage)) {
        return fail(documentName, "nazwa ma znak spoza strony kodowej 852");
    }
    std::string bytes;
    if (!readWhole(textName, bytes)) {
        return fail(textName, "nie mozna przeczytac pliku");
    }
    std::string utf8;
    if (!asUtf8(bytes, utf8)) {
        return fail(textName, "to nie jest tekst w UTF-8 ani w zestawie znakow terminala");
    }
    std::string cells;
    std::string refused;
    if (!cellsOf(utf8, cells, refused)) {
        return fail(textName, refused);
    }
    TextBuffer document;
    if (!fillDocument(cells, document)) {
        return fail(textName, "tekst nie miesci sie w pamieci");
    }
    if (!saveAsNewFile(document, documentName, NewFileAccess{documentName, false})) {
        return fail(documentName, "nie udalo sie zapisac pliku");
    }
    return 0;
}
