# The document benchmark: the buffer's edits and the document file against their floors.
# Built with the project, run by hand (see docs/performance.md); it is no test.
add_executable(document_bench
    document_buffer.cpp
    document_file.cpp
    document_samples.cpp)
target_link_libraries(document_bench PRIVATE nupo_document nupo_memory_console benchmark::benchmark
                                             benchmark::benchmark_main)
