// The home and the temporary directory that a recovery file falls back on, pointed for the time
// of one test at directories of the test's choosing, so that no test writes into the real ones.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class FallbackDirectories {
  public:
    FallbackDirectories(const std::string& home, const std::string& temporary)
        : oldHome(value("HOME")), oldTemporary(value("TMPDIR")) {
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
    }
    ~FallbackDirectories() {
        restore("HOME", oldHome);
        restore("TMPDIR", oldTemporary);
    }
    FallbackDirectories(const FallbackDirectories&) = delete;
    FallbackDirectories& operator=(const FallbackDirectories&) = delete;

  private:
    static std::optional<std::string> value(const char* name) {
        const char* found = getenv(name);
        return found != nullptr ? std::optional<std::string>(found) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& old) {
        if (old) {
            setenv(name, old->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::optional<std::string> oldHome;
    std::optional<std::string> oldTemporary;
};
