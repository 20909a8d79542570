// std::cerr on a Windows console. The program's messages there are UTF-8 (names in them as their
// glyphs, textAsShown), which the C runtime would hand the console as bytes of whatever code
// page it was left in; here they reach it in UTF-16, as the screens do. A standard error that is
// no console (a file, a pipe) gets the UTF-8 as it is.
#pragma once

// Gives std::cerr a buffer that writes UTF-16 to the console, when standard error is one. It
// stays for the rest of the run, so that what is told after the console is given back (where the
// text went) is shown right too.
void openErrorOutput();
