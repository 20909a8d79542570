// The home and the temporary directory that a recovery file falls back on, pointed for the time
// of one test at directories of the test's choosing, so that no test writes into the real ones.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

// The variables that the platform takes the two directories from.
#ifdef _WIN32
constexpr const char* HOME_VARIABLE = "USERPROFILE";
constexpr const char* TEMPORARY_VARIABLE = nullptr;
inline void setenv(const char* name, const char* value, int) {
    _putenv_s(name, value);
}
inline void unsetenv(const char* name) {
    _putenv_s(name, "");
}
#else
constexpr const char* HOME_VARIABLE = "HOME";
constexpr const char* TEMPORARY_VARIABLE = "TMPDIR";
#endif

class FallbackDirectories {
  public:
    FallbackDirectories(const std::string& home, const std::string& temporary)
        : oldHome(value(HOME_VARIABLE)),
          oldTemporary(TEMPORARY_VARIABLE != nullptr ? value(TEMPORARY_VARIABLE) : std::nullopt) {
        setenv(HOME_VARIABLE, home.c_str(), 1);
        // GoogleTest's death tests on Windows keep their output in the temporary directory, which
        // must stay: the tests where a recovery file would reach it do not run there.
        if (TEMPORARY_VARIABLE != nullptr) {
            setenv(TEMPORARY_VARIABLE, temporary.c_str(), 1);
        }
    }
    ~FallbackDirectories() {
        restore(HOME_VARIABLE, oldHome);
        if (TEMPORARY_VARIABLE != nullptr) {
            restore(TEMPORARY_VARIABLE, oldTemporary);
        }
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
