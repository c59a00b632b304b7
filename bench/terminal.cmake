# What the terminal display sends: a full repaint and a one-row change, on
# a pseudo-terminal (bytes per frame as counters).
add_executable(bench_terminal_output terminal_output_bench.cpp)
target_link_libraries(bench_terminal_output PRIVATE tarvik_terminal benchmark::benchmark util)
tarvik_warnings(bench_terminal_output)

# The whole program on a pseudo-terminal: bytes per move of the cursor bar.
add_executable(bench_main_screen main_screen_bench.cpp)
target_link_libraries(bench_main_screen PRIVATE tarvik_shell tarvik_terminal benchmark::benchmark util)
tarvik_warnings(bench_main_screen)

# A paste of 1 to 16 MB into a field: linear in its size.
add_executable(bench_paste paste_bench.cpp)
target_link_libraries(bench_paste PRIVATE tarvik_pc benchmark::benchmark)
tarvik_warnings(bench_paste)
