// The platform's transliteration into code page 852, for a character that the code page lacks:
// iconv's on Linux, the best fit of Windows' own code page tables there.
#pragma once

#include <string>
#include <string_view>

// What one whole UTF-8 character is spelled as in code page 852 ("EUR" for the euro sign on Linux);
// empty when the platform has no spelling for it.
std::string transliterated(std::string_view utf8Character);
