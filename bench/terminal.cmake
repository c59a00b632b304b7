# What the terminal display sends: a full repaint and a one-row change, on
# a pseudo-terminal (bytes per frame as counters).
add_executable(bench_terminal_output terminal_output_bench.cpp)
target_link_libraries(bench_terminal_output PRIVATE tarvik_terminal benchmark::benchmark util)
tarvik_warnings(bench_terminal_output)
