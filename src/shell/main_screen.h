#pragma once

#include <string>

namespace tarvik {

class ScreenDriver;
class TextOutput;
class Portals;
class KeyboardInput;
class AreaAttributes;

// The fixed parts of the main screen: where the Status Line and the
// Function Bar are, the background of fill characters with the banner, and
// the current song file line.
class MainScreen {
 public:
  MainScreen(ScreenDriver& screen, TextOutput& text, Portals& portals, KeyboardInput& input,
             const AreaAttributes& colors);

  void SetMainScreenGeometry();
  void DrawMainBackground();
  void ShowCurrentFileLine(const std::string& song_file_name);

  // Rows the song list and the editors may use.
  int workTop() const { return work_top_; }
  int workBottom() const { return work_bottom_; }
  void setWorkArea(int top, int bottom) {
    work_top_ = top;
    work_bottom_ = bottom;
  }

  // The name as the current file line shows it: the file's own name, in
  // capitals, without extension, at most its last 18 characters.
  static std::string fileLineName(const std::string& song_file_name);

 private:
  ScreenDriver& screen_;
  TextOutput& text_;
  Portals& portals_;
  KeyboardInput& input_;
  const AreaAttributes& colors_;
  int work_top_ = 1;
  int work_bottom_ = 21;
};

}  // namespace tarvik
