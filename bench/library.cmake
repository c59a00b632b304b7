# Song file of 10,000 songs: load, save, delete a full selection.
add_executable(bench_song_file song_file_bench.cpp)
target_link_libraries(bench_song_file PRIVATE tarvik_library benchmark::benchmark)
tarvik_warnings(bench_song_file)
# Importing one line of 1 to 32 MB, and 40,000 PLAY lines of strings that
# multiply references to nothing: linear in the file's size.
add_executable(bench_song_import song_import_bench.cpp)
target_link_libraries(bench_song_import PRIVATE tarvik_library benchmark::benchmark)
tarvik_warnings(bench_song_import)
