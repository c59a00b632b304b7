/*
 * Turns the text of the audio setting into a choice of back end, then builds that back end.
 * Parsing opens nothing: it fills an AudioChoice, whose error the caller must check before
 * opening, since an invalid choice still carries the Auto back end. The extension lookup serves
 * both halves, so a path accepted by the parser gets the matching writer when it is opened.
 */
#include "platform/audio/audio_selection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/ascii.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_file.h"
#include "platform/audio/midi_file.h"

namespace tarvik {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), ascii::lower);
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

struct FormatName {
  std::string_view extension;
  SoundFormat format;
};
constexpr FormatName kFormatNames[] = {
    {".wav", SoundFormat::Wave}, {".flac", SoundFormat::Flac}, {".mid", SoundFormat::Midi}};

}  // namespace

std::optional<SoundFormat> soundFormatOfName(std::string_view path) {
  const std::string name = lower(path);
  for (const FormatName& entry : kFormatNames) {
    const std::string_view tail = entry.extension;
    // The name must be longer than the extension, so a path of just ".wav" (4 > 4 is false) has no
    // format, while "a.WAV" matches once lowered.
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
      return entry.format;
    }
  }
  return std::nullopt;
}

AudioChoice parseAudioChoice(const char* value) {
  AudioChoice choice;
  // A null value becomes empty text, and so ends up as Auto just like a blank one.
  const std::string_view text = trimmed(value == nullptr ? std::string_view() : std::string_view(value));
  const std::string word = lower(text);
  if (word.empty() || word == "auto") return choice;
  if (word == "device") {
    choice.backend = AudioBackend::Device;
    return choice;
  }
  if (word == "silent") {
    choice.backend = AudioBackend::Silent;
    return choice;
  }
  // Lowering keeps the length, so an offset found in `word` also holds in `text`: " FILE:Out.WAV "
  // gives the path "Out.WAV".
  if (word.rfind("file:", 0) == 0) {
    // The path keeps its case and its blanks inside.
    choice.path = std::string(text.substr(5));
    if (!soundFormatOfName(choice.path)) {
      choice.error = std::string(kAudioVariable) + "=file:PATH needs a PATH ending in .wav, .flac or .mid, not \"" +
                     choice.path + "\".";
      return choice;
    }
    choice.backend = AudioBackend::File;
    choice.virtual_clock = true;
    return choice;
  }
  choice.error = std::string(kAudioVariable) + " must be auto, device, silent or file:PATH, not \"" +
                 std::string(text) + "\".";
  return choice;
}

AudioChoice audioChoiceFromEnvironment() { return parseAudioChoice(std::getenv(kAudioVariable)); }

std::unique_ptr<AudioOutput> openAudioOutput(const AudioChoice& choice, const Clock& clock) {
  DeviceAudio::Options options;
  switch (choice.backend) {
    case AudioBackend::Silent:
      return std::make_unique<SilentAudio>();
    case AudioBackend::File:
      return openSoundFile(choice.path);
    case AudioBackend::Device:
      // Only an explicit device choice sets this wait of 60,000 ms; Auto keeps the default from
      // Options.
      options.answer_timeout_ms = 60'000;
      return std::make_unique<DeviceAudio>(clock, options);
    case AudioBackend::Auto:
      break;
  }
  return std::make_unique<DeviceAudio>(clock, options);
}

std::unique_ptr<SoundFileOutput> openSoundFile(const std::string& path) {
  // Any other extension goes to FileAudio, which picks FLAC for ".flac" and WAV for the rest.
  if (soundFormatOfName(path) == SoundFormat::Midi) return std::make_unique<MidiFileAudio>(path);
  return std::make_unique<FileAudio>(path);
}

std::unique_ptr<SoundFileOutput> openSoundFile(std::unique_ptr<FileReplacement> file,
                                               std::optional<SoundFormat> format) {
  // A given format wins over the extension. A null file is passed on too: the back end then marks
  // itself failed and leaves a notice.
  if (!format && file != nullptr) format = soundFormatOfName(file->path());
  if (format == SoundFormat::Midi) return std::make_unique<MidiFileAudio>(std::move(file));
  return std::make_unique<FileAudio>(std::move(file), format.value_or(SoundFormat::Wave));
}

std::unique_ptr<SoundFileOutput> openSoundCapture(SoundFormat format) {
  if (format == SoundFormat::Midi) return std::make_unique<MidiFileAudio>();
  return std::make_unique<FileAudio>(format);
}

bool soundFileFailed(const AudioOutput& output) {
  // The cast gives null for an output that is not a sound file, so a device or silent back end
  // never counts as failed here.
  const auto* file = dynamic_cast<const SoundFileOutput*>(&output);
  return file != nullptr && file->failed();
}

}  // namespace tarvik
