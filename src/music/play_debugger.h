#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik {

// Where the song debugger acts inside PlayString. The default does
// nothing, so strings play straight through.
class PlayDebugger {
 public:
  virtual ~PlayDebugger() = default;
  // The debugger flag.
  virtual bool Debugging() const { return false; }
  // When a string starts; may clear the flag (no memory for its Portal).
  virtual void SetUp(std::string_view /*text*/) {}
  // Before the command at `position` is taken; false ends the string as
  // stopped.
  virtual bool Step(std::size_t /*position*/) { return true; }
  // When the string ends; true plays it again from its start, keeping
  // MusicState. May clear `stopped`.
  virtual bool EndOfString(bool& /*stopped*/) { return false; }
  // As PlayString returns.
  virtual void Release() {}
};

}  // namespace tarvik
