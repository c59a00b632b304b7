#pragma once

#include <ostream>

namespace tarvik {

// What a command of the main screen tells the loop that ran it.
enum class CommandResult {
  // The song list may have changed: the whole main screen is drawn anew.
  Redraw,
  // Nothing to redraw.
  Nothing,
  // Cancelled in the command's own dialog: a pull-down opens again on the
  // item that ran it.
  Cancelled,
  // The user chose to leave the program.
  Leave,
};

inline std::ostream& operator<<(std::ostream& out, CommandResult result) {
  switch (result) {
    case CommandResult::Redraw: return out << "Redraw";
    case CommandResult::Nothing: return out << "Nothing";
    case CommandResult::Cancelled: return out << "Cancelled";
    case CommandResult::Leave: return out << "Leave";
  }
  return out << "CommandResult(" << static_cast<int>(result) << ")";
}

}  // namespace tarvik
