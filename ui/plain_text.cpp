#include "ui/plain_text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "console/code_page.h"
#include "console/composed_letters.h"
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

// Returns the exit status so that a caller can report and leave in one statement. The name may
// come straight from the command line, hence shownArgument.
int fail(const std::string& fileName, const std::string& what) {
    std::cerr << "nupo: " << shownArgument(fileName) << ": " << what << '\n' << std::flush;
    return EXIT_FAILED;
}

// The cells but the mark, each line break as a newline.
std::string textOf(const TextBuffer& buffer) {
    std::string text;
    text.reserve(static_cast<std::size_t>(buffer.size));
    for (std::int32_t cell = 0; cell < buffer.size; ++cell) {
        // Both sides of the comparison below are cast to char, so they match even where char is
        // signed and the value is above 0x7F.
        const auto byte = static_cast<char>(buffer.cells.get()[cell].getChar());
        if (cell != buffer.cursor) {
            text += byte == static_cast<char>(LINE_BREAK) ? '\n' : byte;
        }
    }
    return text;
}

// What the messages of one export or import name: the first lines, then how many more there are.
constexpr std::size_t LINES_NAMED = 10;

class LineMessages {
  public:
    explicit LineMessages(std::string name) : fileName(std::move(name)) {}

    void add(std::size_t line, const std::string& what) {
        if (messages.size() < LINES_NAMED) {
            messages.push_back("wiersz " + std::to_string(line) + ": " + what);
        } else {
            ++more;
        }
    }

    bool empty() const { return messages.empty(); }

    void tell() const {
        for (const std::string& message : messages) {
            std::cerr << "nupo: " << shownArgument(fileName) << ": " << message << '\n';
        }
        if (more > 0) {
            std::cerr << "nupo: " << shownArgument(fileName)
                      << ": i dalsze wiersze z takimi znakami: " << more << '\n';
        }
        std::cerr << std::flush;
    }

  private:
    std::string fileName;
    std::vector<std::string> messages;
    std::size_t more = 0;
};

std::string codePointOf(std::string_view character) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "U+%04X",
                  static_cast<unsigned>(decodeUtf8(character).value));
    return digits;
}

// A byte of code page 852 as the set of the export writes it.
struct ByteInSet {
    std::string bytes;
    // False where the set lacks the character and `bytes` is only what the terminal shows for it.
    bool exact = true;
};

// The locale's set, or UTF-8 where iconv lacks it, as the console falls back on too.
std::string exportSet() {
    const std::string set = localeCharacterSet();
    return useTerminalCharacterSet(set) ? set : std::string("UTF-8");
}

// Every byte as its character, the control bytes as themselves. A character that the set lacks
// is written as the look-alike that the terminal shows for it (the mark's `║` as `|`, box
// drawing as `|`, `-` and `+`): what a user of that terminal sees on the screen, so that the text
// stays readable where an error would give nothing; each line with one is told on standard error.
std::vector<ByteInSet> bytesInSet(const std::string& set) {
    std::vector<ByteInSet> bytes(256);
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        std::string utf8;
        convertNameToUtf8(one, utf8);
        ByteInSet& inSet = bytes[static_cast<std::size_t>(byte)];
        std::string back;
        if (namesUtf8(set)) {
            inSet.bytes = utf8;
        } else if (!plainTextFromCodePage(set, one, inSet.bytes) ||
                   !plainTextToUtf8(set, inSet.bytes, back) || back != utf8) {
            const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
            inSet.bytes.assign(glyph.bytes, glyph.length);
            inSet.exact = false;
        }
    }
    return bytes;
}

// The text in the export's set; each line with a character that the set lacks is told.
std::string inExportSet(const std::string& text, const std::string& set, LineMessages& lossy) {
    const std::vector<ByteInSet> bytes = bytesInSet(set);
    std::string converted;
    converted.reserve(text.size());
    std::size_t line = 1;
    std::size_t lastTold = 0;
    for (const char byte : text) {
        const ByteInSet& inSet = bytes[static_cast<unsigned char>(byte)];
        converted += inSet.bytes;
        if (!inSet.exact && lastTold != line) {
            std::string utf8;
            convertNameToUtf8(std::string(1, byte), utf8);
            lossy.add(line, "znaku " + codePointOf(utf8) + " nie ma w zestawie znakow " + set +
                                ", zapisano go jako " + inSet.bytes);
            lastTold = line;
        }
        line += byte == '\n' ? 1 : 0;
    }
    return converted;
}

bool readWhole(const std::string& name, std::string& bytes) {
    if (name == STANDARD_INPUT) {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::error_code error;
    // Opening a directory for reading can succeed on Linux and fail only at the read, so it is
    // refused here. A missing file gives false and is caught by the open below.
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
    // UTF-8 has to be tried first: a one-byte set would accept the bytes C4 85 as two characters,
    // though in UTF-8 they are one letter.
    if (plainTextToUtf8("UTF-8", bytes, utf8) ||
        plainTextToUtf8(localeCharacterSet(), bytes, utf8)) {
        if (utf8.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) {
            utf8.erase(0, BYTE_ORDER_MARK.size());
        }
        return true;
    }
    return false;
}

// One final newline (or CR LF) ends the last line, as editors write a text file: it is no line
// break of the text.
std::string withoutFinalNewline(std::string utf8) {
    if (!utf8.empty() && utf8.back() == '\n') {
        utf8.pop_back();
        if (!utf8.empty() && utf8.back() == '\r') {
            utf8.pop_back();
        }
    }
    return utf8;
}

// The document's cells from UTF-8 text, a CR LF as one line break and a lone CR as one too; false,
// with each line that holds a character that has no equivalent told in `refused`, when there is
// one.
bool cellsOf(const std::string& utf8, std::string& cells, LineMessages& refused) {
    std::size_t line = 1;
    std::size_t lastTold = 0;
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
        if (bytes.empty() && lastTold != line) {
            refused.add(line, "znak " + codePointOf(character) +
                                  " nie ma odpowiednika w stronie kodowej 852");
            lastTold = line;
        }
        cells += bytes;
        at += length;
    }
    return refused.empty();
}

// The cells with the mark after them, in one array of their size.
bool fillDocument(const std::string& cells, TextBuffer& document) {
    // The mark needs one cell more, and the total has to fit an int32_t.
    if (cells.size() >= static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    // For the cells "ab" the size is 3 and the mark and cursor are at 2; an empty text gives one
    // cell, the mark, with the cursor at 0.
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
    // The document is touched only once the array is complete, so a false return leaves it as it
    // was.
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
    // The last line ends with a newline, as a text file's does, also after a final line break.
    LineMessages lossy(documentName);
    std::cout << inExportSet(textOf(document) + '\n', exportSet(), lossy) << std::flush;
    lossy.tell();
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
    LineMessages refused(textName);
    if (!cellsOf(withoutFinalNewline(withComposedLetters(utf8)), cells, refused)) {
        refused.tell();
        return EXIT_FAILED;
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
