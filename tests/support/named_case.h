// The cases of a parameterised test, named by their `what`: a case type derives from NamedCase,
// which keeps `what` first, so that a table row still reads {"what", ...}. NamedCase is made from
// the name by a constructor rather than as an aggregate: the row's first value then initialises
// it whole, where an aggregate base would take it by brace elision, which clang warns of
// (-Wmissing-braces) in every row.
#pragma once

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>

struct NamedCase {
    // Not explicit: the name alone stands for the case's base in a table row.
    NamedCase(const char* name) : what(name) {}  // NOLINT(google-explicit-constructor)

    const char* what;
};

// Found through the case's base class: test listings and failures show the name instead of
// dumping the case's bytes. A template, so that it is as good a match as GoogleTest's own
// PrintTo, and more constrained.
template <class Case>
requires std::derived_from<Case, NamedCase>
void PrintTo(const Case& testCase, std::ostream* stream) {
    *stream << testCase.what;
}

// The test's name from `what`, without the characters that test names cannot have:
// INSTANTIATE_TEST_SUITE_P(Cases, Test, testing::ValuesIn(CASES), CaseName()).
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& tested) const {
        std::string name;
        for (const char* letter = tested.param.what; *letter != '\0'; ++letter) {
            if (std::isalnum(static_cast<unsigned char>(*letter)) || *letter == '_') {
                name.push_back(*letter);
            }
        }
        return name;
    }
};
