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
//   file:PATH        render everything into PATH (.wav, .flac or .mid); a batch
//                    run does it on the virtual clock, so a whole song file
//                    takes a moment, an interactive one in real time
struct AudioChoice {
  AudioBackend backend = AudioBackend::Auto;
  std::string path;            // file:
  bool virtual_clock = false;  // a batch run goes on the virtual clock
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
// anything else WAV), written to the path through the program's file
// service as the program plays and put in place by finish().
std::unique_ptr<SoundFileOutput> openSoundFile(const std::string& path);
// The same into a replacement from the file service, put in place only by
// the output's keep(): the caller decides whether the run did its job.
// The format goes by the path's extension unless given.
std::unique_ptr<SoundFileOutput> openSoundFile(std::unique_ptr<FileReplacement> file,
                                               std::optional<SoundFormat> format = std::nullopt);
// The same into memory, for a caller that writes the file itself.
std::unique_ptr<SoundFileOutput> openSoundCapture(SoundFormat format);

// The back end renders into a sound file that could not be written whole:
// a run asked to make that file has not done its job.
bool soundFileFailed(const AudioOutput& output);

}  // namespace tarvik
