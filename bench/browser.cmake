# Keys in the list browser on a list of 10,000 songs: moving, paging, the
# letter search, carrying an entry, and the redraw-only call the main
# screen makes after each command.
add_executable(bench_list_browser list_browser_bench.cpp)
target_link_libraries(bench_list_browser PRIVATE tarvik_tui benchmark::benchmark)
tarvik_warnings(bench_list_browser)
