# The demo song file exported to FLAC from the File pull-down: the time
# it takes and the factor over real time (under a second is the target).
add_executable(bench_sound_export sound_export_bench.cpp)
target_link_libraries(bench_sound_export PRIVATE tarvik_shell PkgConfig::SNDFILE benchmark::benchmark)
target_compile_definitions(bench_sound_export PRIVATE TARVIK_DEMO_SONGS="${PROJECT_SOURCE_DIR}/songs/DEMO.SNG")
tarvik_warnings(bench_sound_export)
