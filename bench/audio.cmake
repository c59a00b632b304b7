# Audio benchmarks: how fast the synthesiser renders (seconds of audio per
# second of CPU), and what one device callback costs.
add_executable(bench_audio audio_bench.cpp)
target_link_libraries(bench_audio PRIVATE tarvik_audio benchmark::benchmark)
tarvik_warnings(bench_audio)
