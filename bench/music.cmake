# CPU while songs play on the real clock: under 3% of one core.
add_executable(bench_music music_bench.cpp)
target_link_libraries(bench_music PRIVATE tarvik_music tarvik_colors benchmark::benchmark)
tarvik_warnings(bench_music)
