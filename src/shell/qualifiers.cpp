/*
 * Reads switches of the form "/letter" from the settings file and then from the command line, and
 * stores them in the options and the conductor's settings. Both texts go through ParseQualifiers,
 * so a later switch overrides an earlier one and the command line has the last word. Each switch
 * is confirmed on the screen, followed by a short delay.
 */
#include "shell/qualifiers.h"

#include <algorithm>
#include <string>

#include "music/music_state.h"
#include "music/tone_generator.h"
#include "platform/ascii.h"
#include "platform/pc/dos_services.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"

namespace tarvik {
namespace {

// Delay lengths: about half a second after every Qualifier, two seconds
// more after one that was not understood.
constexpr int kPause = 4;
// By the times above, the number works as a divisor of two seconds: 1 gives 2 seconds and 4 gives
// half a second, so the smaller number is the longer wait.
constexpr int kLongPause = 1;
constexpr std::uint8_t kColourMode = 3;

using ascii::isDigit;
using ascii::lower;

}  // namespace

Qualifiers::Qualifiers(TextOutput& text, ToneGenerator& tone, ConductorSettings& conductor, DosServices& dos)
    : text_(text), tone_(tone), conductor_(conductor), dos_(dos) {}

void Qualifiers::confirm(std::string_view message) { text_.putFormatted(message); }

void Qualifiers::ReadConfiguration(std::string_view command_tail) {
  // Anything but a regular file (a FIFO would block the start for ever) is
  // passed over in silence, as a missing file is.
  std::string bytes;
  if (DosServices::readFileStart(dos_.settingsFile(kConfigurationFileName), kConfigurationBytes, bytes) &&
      !bytes.empty()) {
    ParseQualifiers(bytes);
  }
  // Read only by "/mc", which forces color when typed on the command line but not when it comes
  // from the settings file.
  reading_command_line_ = true;
  ParseQualifiers(command_tail);
  reading_command_line_ = false;
}

void Qualifiers::ParseQualifiers(std::string_view text) {
  std::size_t i = 0;
  // Past the end this gives 0, so the cases can look ahead without checking the length. A carriage
  // return counts as the end too: in a file with CR LF line ends only the first line is read.
  const auto at = [&](std::size_t k) -> char {
    if (k >= text.size()) return '\0';
    return text[k] == '\r' ? '\0' : text[k];
  };
  while (at(i) != '\0') {
    // Anything outside a switch is skipped up to the next slash, blanks and unknown words alike.
    if (at(i++) != '/') continue;
    const char letter = lower(at(i));
    if (letter == '\0') break;
    ++i;
    switch (letter) {
      case 'c':
        conductor_.clockUpdateOff = 1;
        confirm("Clock is off ");
        if (lower(at(i)) == 'n') {
          ++i;
          conductor_.noteDisplayOff = 1;
          confirm("Note is off ");
        }
        break;
      case 'd':
        options_.directUpdate = true;
        confirm("Direct update to screen ");
        break;
      case 'e':
        options_.portalExplode = false;
        confirm("Portal explode disabled ");
        break;
      case 'f': {
        if (at(i) == '=' || at(i) == ':') ++i;
        // A blank is used when neither a number nor a quoted character follows.
        std::uint8_t fill = ' ';
        if (isDigit(at(i))) {
          const std::size_t start = i;
          while (isDigit(at(i))) ++i;
          // Only the low byte is kept, so "/f300" gives 300 - 256 = 44.
          fill = static_cast<std::uint8_t>(TextOutput::parseNumber(text.substr(start, i - start)) & 0xFF);
        } else if ((at(i) == '"' || at(i) == '\'') && at(i + 1) != '\0') {
          fill = static_cast<std::uint8_t>(at(i + 1));
          i += 2;
          // The closing quote may be missing and need not be the same kind as the opening one.
          if (at(i) == '"' || at(i) == '\'') ++i;
        }
        options_.fillCharacter = fill;
        confirm("Fill character = \"");
        text_.putCharAdvance(fill, 1);
        text_.putCharAdvance('"', 1);
        break;
      }
      case 'm':
        if (lower(at(i)) == 'c') {
          ++i;
          options_.monitorKind = kColourMode;
          options_.colourForced = reading_command_line_;
          confirm("Assuming color monitor ");
        } else {
          if (lower(at(i)) == 'm') ++i;
          options_.monitorKind = kMonochromeMode;
          options_.colourForced = false;
          confirm("Assuming monocrome ");
        }
        break;
      case 'n':
        options_.memoryMappedTry = false;
        confirm("Not memory mapped ");
        break;
      case 'o':
        confirm("octave ");
        // "/o" with no sign goes back to normal pitch. With signs it steps from the present value,
        // so "/o+" in both the file and the command line adds up.
        if (at(i) != '+' && at(i) != '-') {
          conductor_.pitchVoice = 0;
          confirm("normal ");
          break;
        }
        // One step for each sign, held within the limits: "/o++-" ends one step up if no limit is
        // met on the way.
        for (; at(i) == '+' || at(i) == '-'; ++i) {
          const int step = at(i) == '+' ? 1 : -1;
          conductor_.pitchVoice =
              static_cast<std::int16_t>(std::clamp(conductor_.pitchVoice + step, int{ConductorSettings::kMinPitchVoice},
                                                   int{ConductorSettings::kMaxPitchVoice}));
          confirm(step > 0 ? "raised " : "lowered ");
        }
        break;
      case 'p':
        options_.playOnly = true;
        confirm("song file is play only ");
        break;
      case 'x':
        options_.exportSongs = true;
        confirm("song file to be exported ");
        break;
      default:
        confirm("switch ignored (");
        // Written as it is, even when it looks like an attribute code.
        text_.putCharAdvance(static_cast<std::uint8_t>(at(i - 1)), 1);
        confirm(") ");
        tone_.Delay(kLongPause);
        break;
    }
    tone_.Delay(kPause);
  }
}

}  // namespace tarvik
