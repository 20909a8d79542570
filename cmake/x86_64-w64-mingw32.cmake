# Cross-builds the program for 64-bit Windows with Debian's MinGW-w64 compilers (the posix-thread
# ones, which std::thread needs), into one static nupo.exe that needs no DLL beside it. The tests
# run under Wine: ctest starts every Windows test program through run-under-wine.sh.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NUPO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUPO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUPO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NUPO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NUPO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# A Wine prefix of the build's own, so that builds and runs side by side never share one.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh ${CMAKE_BINARY_DIR}/wine-prefix)
