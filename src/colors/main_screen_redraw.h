#pragma once

namespace tarvik {

// The main screen drawn anew in the current colours (the shell's main loop
// implements it).
class MainScreenRedraw {
 public:
  virtual void RedrawMainScreen() = 0;

 protected:
  ~MainScreenRedraw() = default;
};

}  // namespace tarvik
