# Audio benchmarks: how fast the synthesiser renders (seconds of audio per
# second of CPU), and what one device callback costs.
add_executable(bench_audio audio_bench.cpp)
target_link_libraries(bench_audio PRIVATE tarvik_audio benchmark::benchmark)
tarvik_warnings(bench_audio)

# The time from a note's clock event to its first sample at the sound
# server (bench/sound_latency.sh starts the servers and runs it).
pkg_check_modules(PULSE_SIMPLE IMPORTED_TARGET libpulse-simple)
if(PULSE_SIMPLE_FOUND)
  add_executable(sound_latency_probe sound_latency_probe.cpp)
  target_link_libraries(sound_latency_probe PRIVATE tarvik_audio PkgConfig::PULSE_SIMPLE Threads::Threads)
  tarvik_warnings(sound_latency_probe)
endif()

# Reading MIDI files and turning them into songs, 64 KB to 4 MB.
add_executable(bench_midi_import midi_import_bench.cpp)
target_link_libraries(bench_midi_import PRIVATE tarvik_music benchmark::benchmark)
tarvik_warnings(bench_midi_import)
