#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "tui/area_attributes.h"
#include "tui/color_area.h"

namespace tarvik {

class DosServices;
class Dialogs;

// Colour numbers 0-7 of the PC text screen, without intensity.
enum class Color : std::uint8_t { Black, Blue, Green, Cyan, Red, Magenta, Brown, White };

inline constexpr std::array<const char*, 8> kColorNames = {"Black", "Blue",    "Green", "Cyan",
                                                           "Red",   "Magenta", "Brown", "White"};

inline constexpr const char* kColorFileName = "TARVIK.CLR";

// A background and a foreground colour, each 0-7.
struct ColorPair {
  std::uint8_t background = 0;
  std::uint8_t foreground = 7;
  bool operator==(const ColorPair&) const = default;
};

// The sixteen colours in the order of the colour file: area by area,
// background then foreground.
using ColorSet = std::array<ColorPair, kColorAreaCount>;

// The colours of the eight screen areas and the attribute bytes derived
// from them.
class ColorScheme final : public AreaAttributes {
 public:
  ColorScheme(DosServices& dos, FileSystem& files);

  // The defaults for the display kind (7: monochrome), then the colour file
  // when there is one (the current directory's, else the one in the user's
  // settings directory, matched without regard to case), then
  // ApplyColorScheme. A damaged file can only leave colours at their
  // defaults; every pair read is made readable. An empty name reads none.
  void SetupColors(std::string_view colour_file_name, std::uint8_t monitor_kind);
  // Recomputes the attribute bytes from the colours.
  void ApplyColorScheme();
  // Writes the sixteen digits to the colour file SetupColors looked for:
  // the one it read, else a new one in the user's settings directory (made
  // when missing), so the directory the program started in stays as it
  // was. Tells the user in an Alert Box when the file cannot be created;
  // false then. A file that another program changed since it was read is
  // overwritten only when the user says so.
  bool SaveColors(Dialogs& dialogs);
  // The same for a file named as the user names files (in the current
  // directory unless the name says otherwise).
  bool SaveColors(std::string_view file_name, Dialogs& dialogs);
  // Reads a colour file over the current colours (ColorDigit on each
  // character, CheckColorPair on each area). False when it cannot be read.
  bool ReadColors(std::string_view file_name);
  // Where SaveColors() writes: an on-disk path.
  std::string colourFilePath() const;

  // The value rules for colours taken from text.
  static void ColorDigit(std::uint8_t& colour, char character);
  void CheckColorPair(std::uint8_t& background, std::uint8_t& foreground) const;
  static void CheckColorPair(std::uint8_t& background, std::uint8_t& foreground, bool monochrome);

  static ColorSet colourDefaults();
  static ColorSet monochromeDefaults();
  // The sixteen characters of the colour file for these colours.
  static std::string fileText(const ColorSet& colours);

  const ColorSet& colours() const { return colours_; }
  // Takes effect with the next ApplyColorScheme.
  void setColours(const ColorSet& colours) { colours_ = colours; }
  ColorPair pair(ColorArea area) const { return colours_[index(area)]; }
  void setPair(ColorArea area, ColorPair pair) { colours_[index(area)] = pair; }
  bool monochrome() const { return monochrome_; }

  std::uint8_t attribute(ColorArea area) const override { return attributes_[index(area)]; }
  std::uint8_t inverseAttribute(ColorArea area) const override { return inverse_attributes_[index(area)]; }

 private:
  static int index(ColorArea area) { return static_cast<int>(area); }
  // Both take whole on-disk paths.
  bool readColorsAt(const std::string& path);
  bool saveColorsAt(const std::string& path, Dialogs& dialogs);

  DosServices& dos_;
  FileSystem& files_;
  // The colour file SetupColors looked for; empty before it did.
  std::string colour_path_;
  // The colour file last read, and what it was then.
  std::string read_path_;
  FileIdentity read_identity_;
  bool monochrome_ = false;
  ColorSet colours_;
  std::array<std::uint8_t, kColorAreaCount> attributes_{};
  std::array<std::uint8_t, kColorAreaCount> inverse_attributes_{};
};

}  // namespace tarvik
