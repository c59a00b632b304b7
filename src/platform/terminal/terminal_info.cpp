/*
 * Loads a terminal type's description through terminfo, copies the wanted capabilities into a
 * TerminalInfo and releases the description again. The lookups read the entry that setupterm made
 * current, so they work only between load and del_curterm.
 */
#include "platform/terminal/terminal_info.h"

#include <cstdlib>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace tarvik {
namespace {

// tigetstr returns null for an absent capability and -1 for a name that is not a string
// capability.
bool valid(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

std::string capability(const char* name) {
  const char* value = tigetstr(name);
  return valid(value) ? std::string(value) : std::string();
}

bool load(const std::string& type, int fd) {
  // Given an error pointer, setupterm returns ERR for an unknown type; given null, it would print
  // a message and exit the program.
  int error = 0;
  return setupterm(type.c_str(), fd, &error) == OK;
}

}  // namespace

TerminalInfo probeTerminal(std::string_view type, int fd) {
  TerminalInfo info;
  info.type = type.empty() ? std::string(std::getenv("TERM") != nullptr ? std::getenv("TERM") : "") : std::string(type);
  if (info.type.empty() || !load(info.type, fd)) return info;
  info.known = true;
  info.addressable = valid(tigetstr("cup")) && tigetflag("hc") <= 0;
  info.colours = tigetnum("colors");
  if (info.colours < 0) info.colours = 0;
  const bool can_set_colours = valid(tigetstr("setaf")) || valid(tigetstr("setf"));
  if (!can_set_colours) info.colours = 0;

  const char* set_style = tigetstr("Ss");
  if (valid(set_style)) {
    // 3: blinking underline, the PC's insert cursor; 1: blinking block.
    info.cursor_underline = tiparm(set_style, 3);
    info.cursor_block = tiparm(set_style, 1);
    info.cursor_default = capability("Se");
    if (info.cursor_default.empty()) info.cursor_default = tiparm(set_style, 0);
  }
  info.reset = capability("sgr0") + capability("cnorm") + info.cursor_default + capability("rmkx") +
               capability("rmcup");
  info.resume = capability("smcup") + capability("smkx") + capability("civis");
  // Frees the strings tigetstr pointed into, set_style's among them; info holds its own copies by
  // now.
  del_curterm(cur_term);
  return info;
}

}  // namespace tarvik
