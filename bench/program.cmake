# The program benchmark: the real editor against the floor and GNU nano in a pseudo-terminal.
# Run it by hand (see docs/performance.md); it is no test.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PROGRAM_BENCH_VTERM REQUIRED IMPORTED_TARGET vterm)

add_executable(program_bench
    program_bench.cpp
    program_figures.cpp
    program_floor.cpp
    program_options.cpp
    program_reader.cpp
    program_session.cpp
    program_table.cpp
    program_terminal.cpp
    program_texts.cpp)
target_link_libraries(program_bench PRIVATE PkgConfig::PROGRAM_BENCH_VTERM util)
if(TARGET nupo)
    target_compile_definitions(program_bench PRIVATE NUPO_DEFAULT_PATH="$<TARGET_FILE:nupo>")
else()
    target_compile_definitions(program_bench PRIVATE
        NUPO_DEFAULT_PATH="${CMAKE_BINARY_DIR}/nupo")
endif()
