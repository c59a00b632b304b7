#pragma once

#include <memory>
#include <string>

#include "platform/pc/audio_output.h"
#include "platform/pc/clock.h"
#include "platform/audio/sound_file_output.h"

namespace tarvik {

inline constexpr const char* kAudioVariable = "TARVIK_AUDIO";

enum class AudioBackend { Auto, Device, Silent, File };

// What TARVIK_AUDIO asks for:
//   auto (or unset)  the sound device, else silence
//   device           the sound device, waiting up to a minute for a slow server
//   silent           no sound; the clock still times every note
//   file:PATH        render everything into PATH (.wav, .flac or .mid) on the
//                    virtual clock, so a whole song file takes a moment
struct AudioChoice {
  AudioBackend backend = AudioBackend::Auto;
  std::string path;            // file:
  bool virtual_clock = false;  // the program must run on the virtual clock
  std::string error;           // the value is invalid: report it and end (exit code 1)
};

// The value of TARVIK_AUDIO, nullptr when it is not set.
AudioChoice parseAudioChoice(const char* value);
AudioChoice audioChoiceFromEnvironment();

// The back end for a valid choice. `clock` is the one the program runs on
// (virtual for file:). Failing to open a device or file gives a silent back
// end whose takeNotice() tells why. The sound device is opened by start()
// and sends standard error to its log from then until finish(); the notice
// of a failed device comes once the opening thread has given up, so it is
// polled, not read once at start-up.
std::unique_ptr<AudioOutput> openAudioOutput(const AudioChoice& choice, const Clock& clock);

// A sound file back end by the name's extension (.mid is MIDI, .flac FLAC,
// anything else WAV), written to the path as the program plays.
std::unique_ptr<SoundFileOutput> openSoundFile(const std::string& path);
// The same into memory, for a caller that writes the file itself.
std::unique_ptr<SoundFileOutput> openSoundCapture(SoundFormat format);

// The back end renders into a sound file that could not be written whole:
// a run asked to make that file has not done its job.
bool soundFileFailed(const AudioOutput& output);

}  // namespace tarvik
