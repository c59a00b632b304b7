#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

class DosServices;
class TextOutput;
class ToneGenerator;
struct ConductorSettings;

// What the Qualifiers set that belongs to other parts of the program;
// start-up hands each to its owner. The Conductor's settings are written
// directly.
struct StartupOptions {
  // "/F": the character of the main screen's background.
  std::uint8_t fillCharacter = 176;
  // "/M" and "/MC": 7 monochrome, 3 colour; none keeps the mode found.
  std::optional<std::uint8_t> monitorKind;
  // "/MC" on the command line: colour even when the environment asks for
  // none (NO_COLOR), as a command line overrides the environment.
  bool colourForced = false;
  // Cleared by "/N".
  bool memoryMappedTry = true;
  // "/D": no OffscreenImage.
  bool directUpdate = false;
  // Cleared by "/E".
  bool portalExplode = true;
  // "/P" and "/X".
  bool playOnly = false;
  bool exportSongs = false;
};

// The one-letter switches from the configuration file and the command
// line. Each one recognised confirms itself at the cursor, then pauses so
// the user can see what was understood.
class Qualifiers {
 public:
  static constexpr const char* kConfigurationFileName = "TARVIK.INI";
  // Only the start of the configuration file is looked at.
  static constexpr std::size_t kConfigurationBytes = 127;

  Qualifiers(TextOutput& text, ToneGenerator& tone, ConductorSettings& conductor, DosServices& dos);

  // The configuration file (the current directory's, else the one in the
  // user's settings directory), then the command tail (the arguments
  // joined by blanks), so the command line wins.
  void ReadConfiguration(std::string_view command_tail);
  // Applies every Qualifier in the text, up to a CR or a NUL.
  void ParseQualifiers(std::string_view text);

  const StartupOptions& options() const { return options_; }
  StartupOptions& options() { return options_; }

 private:
  void confirm(std::string_view message);

  TextOutput& text_;
  ToneGenerator& tone_;
  ConductorSettings& conductor_;
  DosServices& dos_;
  StartupOptions options_;
  bool reading_command_line_ = false;
};

}  // namespace tarvik
