// The program's name and version, as the screen header, the main menu, the usage and --version
// give them.
#pragma once

#include <string_view>

inline constexpr std::string_view PROGRAM_VERSION = "Nupo Text 0.2";
