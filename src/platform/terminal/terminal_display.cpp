#include "platform/terminal/terminal_display.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/terminal/attribute_style.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal_info.h"
#include "platform/unique_fd.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace tarvik {
namespace {

constexpr int kEscapeDelayMs = 25;

// Input modes while the program has the terminal; terminals without them
// ignore the sequences. Bracketed paste (xterm's mode 2004) marks pasted text,
// so that it can be taken as text and not as keys. Meta and Alt send Escape
// (1036, 1039): xterm's default sets the eighth bit instead, which in UTF-8
// arrives as an accented letter that no decoder can tell from a typed one.
// The user's own Alt setting is saved first and restored after.
constexpr std::string_view kInputModesOn = "\x1b[?2004h\x1b[?1036;1039s\x1b[?1036;1039h";
constexpr std::string_view kInputModesOff = "\x1b[?2004l\x1b[?1036;1039r";

bool windowSize(int fd, winsize& size) { return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0; }

bool codesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The user's locale for characters, falling back to C.UTF-8 when it is not a
// UTF-8 one; numbers keep the C format whatever the locale says.
void chooseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (!codesetIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

// The longest form of the too-small notice that fits the window's width.
std::string noticeText(int columns, int rows) {
  constexpr const char* kForms[] = {
      "Tarvik needs a window of 80 x 25 or more; this one is %d x %d.",
      "Tarvik needs a window of 80 x 25; this one is %d x %d.",
      "Tarvik needs 80 x 25; this is %d x %d.",
      "Needs 80 x 25, not %d x %d",
      "Needs 80 x 25",
      "80 x 25",
      "80x25",
  };
  char text[96] = "";
  for (const char* form : kForms) {
    std::snprintf(text, sizeof text, form, columns, rows);
    if (static_cast<int>(std::strlen(text)) <= columns) break;
  }
  return std::string(text).substr(0, static_cast<std::size_t>(std::max(columns, 0)));
}

void writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

struct TerminalDisplay::Impl {
  enum class Phase : std::uint8_t { Idle, Running, Suspended, Closed };

  struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool invisible = false;
  };

  TerminalDisplayOptions options;
  int feed_fd = -1;
  std::function<void(bool)> on_reading;
  TerminalInfo info;
  ColourDepth depth = ColourDepth::Monochrome;
  Phase phase = Phase::Idle;
  bool start_failed = false;

  SCREEN* screen = nullptr;
  UniqueFile out;
  UniqueFile in;
  std::array<wchar_t, 256> glyphs{};
  std::array<Look, 256> looks{};

  // The last picture the program showed, kept for repaints.
  ScreenImage image{};
  CursorView cursor{};
  bool have_image = false;
  // What the terminal window holds of it.
  ScreenImage drawn{};
  bool drawn_valid = false;
  bool too_small = false;
  int origin_row = 0;
  int origin_column = 0;
  bool cursor_known = false;
  CursorLook shown_look = CursorLook::Hidden;

  bool start();
  void setUpColours();
  void buildGlyphs(bool utf8);
  cchar_t cellOf(std::uint8_t ch, std::uint8_t attribute) const;
  void paint();
  void paintNotice();
  void placeCursor();
  void finish();
};

bool TerminalDisplay::Impl::start() {
  if (phase == Phase::Closed || start_failed) return false;
  if (phase != Phase::Idle) return true;
  start_failed = true;
  if (!isatty(options.input_fd) || !isatty(options.output_fd) || !info.known || !info.addressable) return false;

  // The window size comes from the terminal, not from LINES and COLUMNS
  // a shell may have exported long ago.
  use_env(TRUE);
  use_tioctl(TRUE);
  out = streamOf(UniqueFd(dup(options.output_fd)), "w");
  in = streamOf(UniqueFd(dup(feed_fd >= 0 ? feed_fd : options.input_fd)), "r");
  if (out && in) screen = newterm(info.type.c_str(), out.get(), in.get());
  if (screen == nullptr) {
    out.reset();
    in.reset();
    return false;
  }
  set_term(screen);
  // Raw: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // Fed bytes were timed as they arrived: the Escape delay is the feeder's.
  set_escdelay(feed_fd >= 0 ? 0 : kEscapeDelayMs);
  // Every frame is sent whole, even while keys are waiting.
  typeahead(-1);

  setUpColours();
  buildGlyphs(codesetIsUtf8());
  const cchar_t blank = cellOf(' ', 0x07);
  wbkgrndset(stdscr, &blank);
  curs_set(0);
  cursor_known = false;
  std::fflush(out.get());
  writeAll(options.output_fd, kInputModesOn);
  phase = Phase::Running;
  start_failed = false;
  if (on_reading) on_reading(true);
  return true;
}

void TerminalDisplay::Impl::setUpColours() {
  if (depth != ColourDepth::Monochrome && (start_color() != OK || !has_colors())) depth = ColourDepth::Monochrome;
  // 16 foregrounds on 8 backgrounds need 128 pairs, the eight-colour form 64;
  // with only 64, pair 0 (the terminal's own colours) is declared grey on
  // black and serves attribute 07h.
  const int pairs = depth == ColourDepth::Monochrome ? 0 : COLOR_PAIRS - 1;
  if (depth > ColourDepth::Basic8 && pairs < 128) depth = ColourDepth::Basic8;
  if (depth == ColourDepth::Basic8 && pairs < 63) depth = ColourDepth::Monochrome;
  if (depth == ColourDepth::Monochrome) {
    for (int a = 0; a < 256; ++a) {
      const CellStyle style = styleForAttribute(static_cast<std::uint8_t>(a), depth);
      Look& look = looks[a];
      look.attrs = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0) | (style.reverse ? A_REVERSE : 0) |
                   (style.underline ? A_UNDERLINE : 0);
      look.invisible = style.invisible;
    }
    return;
  }
  const bool share_pair_zero = depth == ColourDepth::Basic8 && pairs < 64;
  if (share_pair_zero) assume_default_colors(COLOR_WHITE, COLOR_BLACK);

  struct Pair {
    int foreground;
    int background;
  };
  std::vector<Pair> allocated;
  for (int a = 0; a < 256; ++a) {
    const CellStyle style = styleForAttribute(static_cast<std::uint8_t>(a), depth);
    Look& look = looks[a];
    look.attrs = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0);
    if (share_pair_zero && style.foreground == COLOR_WHITE && style.background == COLOR_BLACK) {
      look.pair = 0;
      continue;
    }
    std::size_t index = 0;
    while (index < allocated.size() &&
           (allocated[index].foreground != style.foreground || allocated[index].background != style.background)) {
      ++index;
    }
    if (index == allocated.size()) {
      allocated.push_back({style.foreground, style.background});
      init_extended_pair(static_cast<int>(index + 1), style.foreground, style.background);
    }
    look.pair = static_cast<short>(index + 1);
  }
}

void TerminalDisplay::Impl::buildGlyphs(bool utf8) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const auto glyph = static_cast<wchar_t>(cp437ToUnicode(byte));
    // A glyph the locale cannot show in one column gets its ASCII stand-in.
    glyphs[code] = utf8 && wcwidth(glyph) == 1 ? glyph : static_cast<wchar_t>(cp437ToAscii(byte));
  }
}

cchar_t TerminalDisplay::Impl::cellOf(std::uint8_t ch, std::uint8_t attribute) const {
  const Look& look = looks[attribute];
  const wchar_t text[2] = {look.invisible ? L' ' : glyphs[ch], L'\0'};
  cchar_t cell{};
  setcchar(&cell, text, look.attrs, look.pair, nullptr);
  return cell;
}

void TerminalDisplay::Impl::paintNotice() {
  werase(stdscr);
  const std::string text = noticeText(COLS, LINES);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), COLS);
  curs_set(0);
  cursor_known = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::Impl::paint() {
  if (LINES < ScreenImage::kRows || COLS < ScreenImage::kColumns) {
    if (!too_small) paintNotice();
    too_small = true;
    drawn_valid = false;
    return;
  }
  const int row0 = (LINES - ScreenImage::kRows) / 2;
  const int column0 = (COLS - ScreenImage::kColumns) / 2;
  if (too_small || row0 != origin_row || column0 != origin_column) {
    too_small = false;
    origin_row = row0;
    origin_column = column0;
    drawn_valid = false;
  }
  if (!drawn_valid) werase(stdscr);
  for (int r = 0; r < ScreenImage::kRows; ++r) {
    for (int c = 0; c < ScreenImage::kColumns; ++c) {
      const int at = ScreenImage::offset(r, c);
      if (drawn_valid && drawn.bytes[at] == image.bytes[at] && drawn.bytes[at + 1] == image.bytes[at + 1]) continue;
      const cchar_t cell = cellOf(image.bytes[at], image.bytes[at + 1]);
      mvwadd_wch(stdscr, origin_row + r, origin_column + c, &cell);
    }
  }
  drawn = image;
  drawn_valid = true;
  placeCursor();
}

void TerminalDisplay::Impl::placeCursor() {
  const bool visible = cursor.look != CursorLook::Hidden && ScreenImage::inside(cursor.row, cursor.column);
  const CursorLook look = visible ? cursor.look : CursorLook::Hidden;
  if (visible) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, origin_row + cursor.row, origin_column + cursor.column);
  } else {
    leaveok(stdscr, TRUE);
  }
  const bool shapes = !info.cursor_block.empty();
  if (!cursor_known) curs_set(0);  // ncurses' idea of the cursor may be stale
  // Without shapes the block is the terminal's "very visible" cursor.
  curs_set(look == CursorLook::Hidden ? 0 : (look == CursorLook::Block && !shapes) ? 2 : 1);
  wnoutrefresh(stdscr);
  doupdate();
  if (shapes && look != CursorLook::Hidden && (!cursor_known || look != shown_look)) {
    std::fflush(out.get());
    writeAll(options.output_fd, look == CursorLook::Bar ? info.cursor_underline : info.cursor_block);
  }
  shown_look = look;
  cursor_known = true;
}

void TerminalDisplay::Impl::finish() {
  if (phase == Phase::Running && on_reading) on_reading(false);
  if (phase == Phase::Running) {
    writeAll(options.output_fd, kInputModesOff);
    writeAll(options.output_fd, info.cursor_default);
    endwin();
  }
  if (screen != nullptr) {
    delscreen(screen);
    screen = nullptr;
  }
  out.reset();
  in.reset();
  phase = Phase::Closed;
}

TerminalDisplay::TerminalDisplay(TerminalDisplayOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->info = probeTerminal(impl_->options.term, impl_->options.output_fd);
  impl_->depth = colourDepthFor(impl_->info.colours, impl_->options.colour_allowed);
  if (impl_->info.known) {
    impl_->info.reset += kInputModesOff;
    impl_->info.resume += kInputModesOn;
  }
  // Early, while the program has a single thread: the locale is process-wide.
  if (isTerminal()) chooseUtf8Locale();
}

TerminalDisplay::~TerminalDisplay() { close(); }

int TerminalDisplay::columns() const {
  winsize size{};
  if (windowSize(impl_->options.output_fd, size) || windowSize(impl_->options.input_fd, size)) return size.ws_col;
  return 0;
}

int TerminalDisplay::rows() const {
  winsize size{};
  if (windowSize(impl_->options.output_fd, size) || windowSize(impl_->options.input_fd, size)) return size.ws_row;
  return 0;
}

bool TerminalDisplay::hasColour() const {
  return colourDepthFor(impl_->info.colours, impl_->options.colour_allowed) != ColourDepth::Monochrome;
}

void TerminalDisplay::allowColour() {
  if (impl_->options.colour_allowed) return;
  impl_->options.colour_allowed = true;
  impl_->depth = colourDepthFor(impl_->info.colours, true);
  // A terminal taken over already gets its colours now, and every cell again.
  if (impl_->phase != Impl::Phase::Running) return;
  impl_->setUpColours();
  impl_->drawn_valid = false;
  if (impl_->have_image) impl_->paint();
}

bool TerminalDisplay::isTerminal() const {
  return isatty(impl_->options.input_fd) != 0 && isatty(impl_->options.output_fd) != 0;
}

bool TerminalDisplay::canShowScreen() const { return impl_->info.known && impl_->info.addressable; }

const std::string& TerminalDisplay::terminalType() const { return impl_->info.type; }

bool TerminalDisplay::terminalKnown() const { return impl_->info.known; }

bool TerminalDisplay::start() { return impl_->start(); }

bool TerminalDisplay::running() const { return impl_->phase == Impl::Phase::Running; }

bool TerminalDisplay::showingNotice() const { return impl_->phase == Impl::Phase::Running && impl_->too_small; }

void TerminalDisplay::setInputFeed(int curses_input_fd, std::function<void(bool reading)> reading) {
  impl_->feed_fd = curses_input_fd;
  impl_->on_reading = std::move(reading);
}

int TerminalDisplay::inputFd() const { return impl_->options.input_fd; }

const std::string& TerminalDisplay::resetSequence() const { return impl_->info.reset; }

const std::string& TerminalDisplay::resumeSequence() const { return impl_->info.resume; }

void TerminalDisplay::show(const ScreenImage& image, const CursorView& cursor) {
  impl_->image = image;
  impl_->cursor = cursor;
  impl_->have_image = true;
  if (!impl_->start() || impl_->phase != Impl::Phase::Running) return;
  impl_->paint();
}

void TerminalDisplay::windowChanged() {
  if (impl_->phase != Impl::Phase::Running) return;
  impl_->drawn_valid = false;
  impl_->too_small = false;
  impl_->cursor_known = false;
  clearok(curscr, TRUE);
  if (impl_->have_image) {
    impl_->paint();
  } else {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void TerminalDisplay::suspend() {
  if (impl_->phase != Impl::Phase::Running) return;
  if (impl_->on_reading) impl_->on_reading(false);
  writeAll(impl_->options.output_fd, kInputModesOff);
  writeAll(impl_->options.output_fd, impl_->info.cursor_default);
  endwin();
  impl_->phase = Impl::Phase::Suspended;
}

void TerminalDisplay::resume() {
  if (impl_->phase != Impl::Phase::Suspended) return;
  impl_->phase = Impl::Phase::Running;
  writeAll(impl_->options.output_fd, kInputModesOn);
  if (impl_->on_reading) impl_->on_reading(true);
  windowChanged();
}

void TerminalDisplay::close() { impl_->finish(); }

}  // namespace tarvik
