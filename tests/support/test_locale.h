// A locale for the programs under test, where the system lacks it: compiled with localedef into
// a scratch directory, which the programs are pointed at with LOCPATH.
#pragma once

#include <string>
#include <vector>

#include "harness/scratch_directory.h"

class TestLocale {
  public:
    // The locale "pl_PL.ISO-8859-2" from the definition "pl_PL" and the character map
    // "ISO-8859-2", both from the system's locale sources (Debian: the package locales).
    TestLocale(const std::string& definition, const std::string& characterMap);

    bool available() const { return whyNot.empty(); }
    // Why the locale could not be had, for a test that skips.
    const std::string& reason() const { return whyNot; }
    const std::string& name() const { return localeName; }
    // The environment entries that make a program run in the locale: LC_ALL, and LOCPATH when
    // it was compiled here.
    std::vector<std::string> environment() const;

  private:
    ScratchDirectory compiled;
    std::string localeName;
    bool fromSystem = false;
    std::string whyNot;
};
