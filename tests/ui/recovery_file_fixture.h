// What the recovery file tests share: a document's bytes, and a scratch directory whose "home"
// and "tmp" stand for the home and the temporary directory.
#pragma once

#include <filesystem>
#include <string>

#include "document/text_buffer.h"
#include "tests/support/fallback_directories.h"
#include "ui_test_support.h"

inline const std::string OLD = "1 0 \xba";
inline const std::string DOCUMENT = "3 2 ab\xba";
// Where a shown name stands for the current directory's full path.
inline const std::string HERE = "{here}";

// The home and the temporary directory are the test's own, "home" and "tmp" in its directory.
class RecoveryFileTest : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        std::filesystem::create_directory(directory / "home");
        std::filesystem::create_directory(directory / "tmp");
    }

    static TextBuffer& typed(TextBuffer& document, const std::string& text) {
        for (const char byte : text) {
            document.insert(static_cast<unsigned char>(byte));
        }
        return document;
    }

    std::string withHere(const std::string& shown) const {
        return shown.rfind(HERE, 0) == 0 ? directory.string() + shown.substr(HERE.size()) : shown;
    }

    FallbackDirectories fallbacks{(directory / "home").string(), (directory / "tmp").string()};
};
