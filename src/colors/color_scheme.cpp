#include "colors/color_scheme.h"

#include <algorithm>

#include "platform/pc/dos_services.h"
#include "platform/file_system.h"
#include "tui/dialogs.h"

namespace tarvik {
namespace {

constexpr std::size_t kColorFileBytes = 2 * kColorAreaCount;

constexpr const char* kSaveFailed = "Error saving color to file.  Colors not saved.";
constexpr const char* kChangedQuestion = "The color file was changed by another program. Overwrite it?";
constexpr const char* kNotSaved = "Colors not saved.";

}  // namespace

ColorScheme::ColorScheme(DosServices& dos, FileSystem& files) : dos_(dos), files_(files), colours_(colourDefaults()) {
  ApplyColorScheme();
}

ColorSet ColorScheme::colourDefaults() {
  return {{{5, 0}, {5, 7}, {1, 7}, {4, 7}, {0, 6}, {3, 1}, {0, 5}, {0, 3}}};
}

ColorSet ColorScheme::monochromeDefaults() {
  // Normal (0, 7) everywhere but the Menu Bar (underline) and the Alert
  // Boxes and the Function Bar (inverse).
  return {{{0, 1}, {0, 7}, {0, 7}, {7, 0}, {0, 7}, {7, 0}, {0, 7}, {0, 7}}};
}

void ColorScheme::SetupColors(std::string_view colour_file_name, std::uint8_t monitor_kind) {
  monochrome_ = monitor_kind == 7;
  colours_ = monochrome_ ? monochromeDefaults() : colourDefaults();
  colour_path_.clear();
  // No colour file, or one that cannot be read, leaves the defaults.
  if (!colour_file_name.empty()) {
    colour_path_ = files_.absolutePath(dos_.settingsFile(std::string(colour_file_name)));
    readColorsAt(colour_path_);
  }
  ApplyColorScheme();
}

void ColorScheme::ApplyColorScheme() {
  for (int i = 0; i < kColorAreaCount; ++i) {
    const ColorPair p = colours_[i];
    const int background = p.background & 7;
    const int foreground = p.foreground & 7;
    attributes_[i] = static_cast<std::uint8_t>(background * 16 + foreground);
    inverse_attributes_[i] = static_cast<std::uint8_t>(foreground * 16 + background);
  }
}

std::string ColorScheme::fileText(const ColorSet& colours) {
  std::string text;
  for (const ColorPair& p : colours) {
    text += static_cast<char>('0' + (p.background & 7));
    text += static_cast<char>('0' + (p.foreground & 7));
  }
  return text;
}

std::string ColorScheme::colourFilePath() const {
  if (!colour_path_.empty()) return colour_path_;
  return files_.absolutePath(dos_.settingsFile(kColorFileName));
}

bool ColorScheme::SaveColors(Dialogs& dialogs) {
  const std::string path = colourFilePath();
  // A failure here shows as the save's own failure.
  DosServices::makeDirectories(directoryOf(path));
  return saveColorsAt(path, dialogs);
}

bool ColorScheme::SaveColors(std::string_view file_name, Dialogs& dialogs) {
  // An existing file is replaced under the name it has, whatever its case.
  return saveColorsAt(files_.absolutePath(dos_.resolveName(std::string(file_name))), dialogs);
}

bool ColorScheme::saveColorsAt(const std::string& path, Dialogs& dialogs) {
  const std::string text = fileText(colours_);
  // A file never read here is replaced as it is.
  FileIdentity unread = files_.identify(path);
  FileIdentity& expected = path == read_path_ ? read_identity_ : unread;
  FileError error = files_.replaceFile(path, text, expected);
  if (error.operation == FileError::Operation::Compare) {
    if (dialogs.AskYesNo(kChangedQuestion, 'N', ColorArea::AlertBoxes) != Answer::Yes) {
      dialogs.AlertBox(kNotSaved);
      return false;
    }
    expected = files_.identify(path);
    error = files_.replaceFile(path, text, expected);
  }
  if (!error) {
    read_identity_ = expected;
    read_path_ = path;
    return true;
  }
  dialogs.AlertBox(kSaveFailed);
  return false;
}

bool ColorScheme::ReadColors(std::string_view file_name) {
  return readColorsAt(files_.absolutePath(dos_.resolveName(std::string(file_name))));
}

bool ColorScheme::readColorsAt(const std::string& path) {
  std::string text;
  // Whether read or not, the file as it is now (or its absence) is what a
  // save may replace without asking.
  read_path_ = path;
  read_identity_ = files_.identify(path);
  if (files_.kind(path) != FileSystem::Kind::RegularFile || files_.readFile(path, text, read_identity_, ReadLimits{.max_bytes = kColorFileBytes})) {
    return false;
  }
  const std::size_t got = std::min(text.size(), kColorFileBytes);
  // Whatever the file holds, each character either gives a valid colour or
  // leaves the colour as it was, and every pair is made readable.
  for (std::size_t i = 0; i < got; ++i) {
    ColorPair& p = colours_[i / 2];
    ColorDigit(i % 2 == 0 ? p.background : p.foreground, text[i]);
  }
  for (ColorPair& p : colours_) CheckColorPair(p.background, p.foreground);
  return got > 0;
}

void ColorScheme::ColorDigit(std::uint8_t& colour, char character) {
  if (character >= '0' && character < '8') colour = static_cast<std::uint8_t>(character - '0');
}

void ColorScheme::CheckColorPair(std::uint8_t& background, std::uint8_t& foreground) const {
  CheckColorPair(background, foreground, monochrome_);
}

void ColorScheme::CheckColorPair(std::uint8_t& background, std::uint8_t& foreground, bool monochrome) {
  background &= 7;
  foreground &= 7;
  if (monochrome) {
    // Only Normal (0, 7), Underline (0, 1) and Inverse (7, 0) mean anything.
    if (background == 7) {
      foreground = 0;
      return;
    }
    background = 0;
    if (foreground != 1) foreground = 7;
    return;
  }
  if (foreground == background) foreground = static_cast<std::uint8_t>(background ^ 7);
}

}  // namespace tarvik
