# tarvik_audio: the speaker's sound. Our own band-limited synthesiser feeds
# every back end: a WAV/FLAC file (libsndfile) or the sound device (SDL2).
# MIDI files through libsmf (Debian: libsmf-dev); global, so the tests that
# read the files back find it too.
if(NOT TARGET PkgConfig::SMF)
  pkg_check_modules(SMF REQUIRED IMPORTED_TARGET GLOBAL smf)
endif()
add_library(tarvik_audio STATIC
  square_wave.cpp
  audio_file.cpp
  midi_file.cpp
  sound_file_output.cpp
  smf_messages.cpp
  tone_stream.cpp
  audio_device.cpp
  pipewire_stream.cpp
  pulse_stream.cpp
  playback_device.cpp
  audio_selection.cpp
)
# PipeWire's own protocol (Debian: libpipewire-0.3-dev); without it the
# PipeWire server is reached through SDL's driver.
pkg_check_modules(PIPEWIRE IMPORTED_TARGET libpipewire-0.3)
if(PIPEWIRE_FOUND)
  target_compile_definitions(tarvik_audio PRIVATE TARVIK_HAVE_PIPEWIRE=1)
  target_link_libraries(tarvik_audio PRIVATE PkgConfig::PIPEWIRE)
endif()
# PulseAudio's own protocol (Debian: libpulse-dev), for PulseAudio and
# pipewire-pulse; without it SDL's driver.
pkg_check_modules(PULSE IMPORTED_TARGET libpulse)
if(PULSE_FOUND)
  target_compile_definitions(tarvik_audio PRIVATE TARVIK_HAVE_PULSE=1)
  target_link_libraries(tarvik_audio PRIVATE PkgConfig::PULSE)
endif()
if(TARGET SDL2::SDL2)
  set(TARVIK_SDL2_LINK SDL2::SDL2)
else()
  set(TARVIK_SDL2_LINK ${SDL2_LIBRARIES})
  target_include_directories(tarvik_audio PRIVATE ${SDL2_INCLUDE_DIRS})
endif()
target_link_libraries(tarvik_audio
  PUBLIC tarvik_platform
  PRIVATE ${TARVIK_SDL2_LINK} PkgConfig::SNDFILE PkgConfig::SMF Threads::Threads
)
tarvik_warnings(tarvik_audio)

# toneprint (tools/toneprint) reads the tones back out of a sound file; the
# audio tests and the real-sound test use it. Its folder guards against a
# second add_subdirectory.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/toneprint ${CMAKE_CURRENT_BINARY_DIR}/toneprint)
