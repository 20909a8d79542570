// The rows that open every screen: the program's header, and the banner with the document's name
// that the editor and the file menu draw under it.
#pragma once

#include <string>

// Clears the console and draws the four header rows; output goes on at the start of the fifth.
void showHeader();

// A rule, the name centred on its row (or, when it is 80 bytes or longer, cut into rows of 80),
// and a rule. `name` is written as it is, in the console's code page.
void showFileBanner(std::string name);
