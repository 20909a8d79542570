/*
 * Ends the line and flushes, so the text does not linger in a buffer.
 */
#include <iostream>

#include "console/console.h"

void endLine() {
    std::cout << '\n';
    std::cout.flush();
}
