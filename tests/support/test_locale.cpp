/*
 * Looks for the locale in the system and, failing that, compiles it from the system's sources into
 * the scratch directory. The constructor does all of this and ends at the first step that settles
 * it; whyNot stays empty on success, which is what available() reads. environment() then depends
 * on the fromSystem flag set there.
 */
#include "tests/support/test_locale.h"

#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr const char* LOCALE_SOURCES = "/usr/share/i18n/locales";

bool systemHas(const std::string& name) {
    // Only the character type part is asked for, so a locale counts as present when that part
    // loads.
    const locale_t found = newlocale(LC_CTYPE_MASK, name.c_str(), nullptr);
    if (found == nullptr) {
        return false;
    }
    freelocale(found);
    return true;
}

// Runs localedef, quietly; true when it made the locale.
bool compile(const std::string& definition, const std::string& characterMap,
             const std::string& output) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {"localedef", "-c",         "-i",  definition,
                                          "-f",        characterMap, output};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // These pointers go into the strings of arguments, which must not change before the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "localedef", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    // status is collected only to reap the child; its value decides nothing.
    if (spawned != 0 || waitpid(child, &status, 0) != child) {
        return false;
    }
    // localedef reports warnings in its status too; what counts is the locale it left.
    return std::filesystem::exists(output + "/LC_CTYPE");
}

}  // namespace

TestLocale::TestLocale(const std::string& definition, const std::string& characterMap)
    : localeName(definition + "." + characterMap) {
    if (systemHas(localeName)) {
        fromSystem = true;
        return;
    }
    if (!std::filesystem::exists(std::string(LOCALE_SOURCES) + "/" + definition)) {
        whyNot = "the locale " + localeName + " is not installed and its source " + LOCALE_SOURCES +
                 "/" + definition + " is missing (Debian: apt-get install locales)";
        return;
    }
    // The output directory carries the locale's name, since programs look for that name under
    // LOCPATH.
    if (!compile(definition, characterMap, (compiled.path() / localeName).string())) {
        whyNot = "localedef could not make the locale " + localeName;
    }
}

std::vector<std::string> TestLocale::environment() const {
    std::vector<std::string> entries = {"LC_ALL=" + localeName};
    if (!fromSystem) {
        entries.push_back("LOCPATH=" + compiled.path().string());
    }
    return entries;
}
