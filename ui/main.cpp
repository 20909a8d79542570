#include "console/console.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    openConsole();
    const int status = runProgram(argc, argv);
    closeConsole();
    return status;
}
