# tests_audio: the synthesiser, the file back end, the device's stream and
# the choice of back end. No sound device needed.
tarvik_test_binary(tests_audio
  audio_square_wave_test.cpp
  audio_file_test.cpp
  audio_stream_test.cpp
  audio_selection_test.cpp
  audio_playback_device_test.cpp
  midi_file_test.cpp
)
target_link_libraries(tests_audio PRIVATE tarvik_audio toneprint_analysis PkgConfig::SMF)
