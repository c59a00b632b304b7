/*
 * Sets up and paints the fixed parts of the main screen. SetMainScreenGeometry must run before
 * DrawMainBackground, which takes the status row from the shared geometry and then sets the text
 * columns in it. ShowCurrentFileLine stands apart and can be called whenever the file name may
 * have changed.
 */
#include "shell/main_screen.h"

#include "platform/cp437.h"
#include "platform/file_system.h"
#include "tui/area_attributes.h"
#include "tui/keyboard_input.h"
#include "tui/portal.h"
#include "tui/screen_driver.h"
#include "tui/text_output.h"

namespace tarvik {
namespace {

constexpr int kStatusRow = 24;
constexpr int kIndicatorColumn = 22;
constexpr int kNoStatusText = 80;
constexpr int kFileLineRow = 20;
constexpr int kFileLineColumn = 40;
constexpr int kFileLineWidth = 39;
constexpr int kFileLineNameEnd = 77;
constexpr std::size_t kFileLineNameLength = 18;
// Nine blanks, then the name and version in bright.
constexpr const char* kBanner = "         \x18Tarvik  v1.00";

}  // namespace

MainScreen::MainScreen(ScreenDriver& screen, TextOutput& text, Portals& portals, KeyboardInput& input,
                       const AreaAttributes& colors)
    : screen_(screen), text_(text), portals_(portals), input_(input), colors_(colors) {}

void MainScreen::SetMainScreenGeometry() {
  ScreenGeometry& geometry = text_.geometry();
  geometry.statusRow = kStatusRow;
  geometry.functionBarTop = 22;
  geometry.functionBarBottom = 23;
  setWorkArea(1, 21);
  portals_.fillRect(0, 0, ScreenDriver::kRows - 1, ScreenDriver::kColumns - 1,
                    colors_.attribute(ColorArea::DisplayOfSongs));
}

void MainScreen::DrawMainBackground() {
  screen_.gotoCell(0, 0);
  // Covers rows 0 to 23 only; row 24 is the Status Line and gets its own attribute below.
  screen_.putRun(screen_.fillCharacter(), colors_.attribute(ColorArea::DisplayOfSongs), 24 * ScreenDriver::kColumns);
  ScreenGeometry& geometry = text_.geometry();
  screen_.gotoCell(geometry.statusRow, 0);
  screen_.putRun(' ', colors_.attribute(ColorArea::StatusLine), ScreenDriver::kColumns);
  text_.putFormatted(kBanner);
  geometry.statusTextColumn = kNoStatusText;
  geometry.indicatorColumn = kIndicatorColumn;
  input_.showClockNow();
}

std::string MainScreen::fileLineName(const std::string& song_file_name) {
  if (song_file_name.empty()) return "<NO FILE>";
  // The file's own name, without the folders it is in (whose names may hold
  // dots) and without its extension.
  std::string name(fileNameOf(song_file_name));
  // Only the last extension goes: "A.B.SNG" becomes "A.B". A dot in first place is kept, so ".SNG"
  // does not end up empty.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  // Names are kept as typed beyond ASCII; shown, every letter is a capital.
  for (char& c : name) c = static_cast<char>(cp437Upper(static_cast<std::uint8_t>(c)));
  // The end of a long name is kept: one of 20 characters loses its first 2.
  if (name.size() > kFileLineNameLength) name = name.substr(name.size() - kFileLineNameLength);
  return name;
}

void MainScreen::ShowCurrentFileLine(const std::string& song_file_name) {
  const std::string name = fileLineName(song_file_name);
  const std::uint8_t attribute = colors_.attribute(ColorArea::DisplayOfSongs);
  screen_.gotoCell(kFileLineRow, kFileLineColumn);
  // Blanks columns 40 to 78 first, so a shorter name leaves nothing of a longer one.
  screen_.putRun(' ', attribute, kFileLineWidth);
  screen_.gotoCell(kFileLineRow, kFileLineColumn + 1);
  screen_.putText("Current .SNG file:");
  // Ends the name at column 77: "SONG" starts at 77 - 4 + 1 = 74. The longest name, 18 characters,
  // starts at 60, clear of the label in columns 41 to 58.
  screen_.gotoCell(kFileLineRow, kFileLineNameEnd - static_cast<int>(name.size()) + 1);
  screen_.putText(name);
}

}  // namespace tarvik
