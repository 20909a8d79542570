#include "ui/recovery_file.h"

#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "document/document_file.h"

namespace {

std::string candidateName(const std::string& base, int number) {
    std::string candidate = base + ".save";
    if (number > 0) {
        candidate += "." + std::to_string(number);
    }
    return candidate;
}

bool exists(const std::string& fileSystemName) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(fileSystemName, error));
}

// saveAsNewFile refuses both a name that is taken and a directory that takes no file; only the
// first is a reason to try the next number.
bool writeBeside(const TextBuffer& document, const std::string& base, std::string& written) {
    for (int number = 0;; ++number) {
        const std::string candidate = candidateName(base, number);
        const std::string fileSystemName = nameForFileSystem(candidate);
        if (saveAsNewFile(document, fileSystemName)) {
            written = candidate;
            return true;
        }
        if (!exists(fileSystemName)) {
            return false;
        }
    }
}

}  // namespace

bool writeRecoveryFile(const TextBuffer& document, const std::string& name,
                       std::string& recoveryName) {
    if (writeBeside(document, name, recoveryName)) {
        return true;
    }
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return false;  // it was the current directory already
    }
    return writeBeside(document, name.substr(slash + 1), recoveryName);
}
