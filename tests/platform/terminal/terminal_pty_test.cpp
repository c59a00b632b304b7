// The ncurses display and keys on a pseudo-terminal: what reaches the
// terminal, and what typed bytes become.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/break_signal.h"
#include "platform/pc/clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_session.h"

namespace tarvik {
namespace {

// A pseudo-terminal with the test at the master end and the program's display at the slave end. It
// owns both descriptors, so pass it by reference: a copy would close them a second time. Declare
// it before the display that uses it; locals are destroyed in reverse order, so the display can
// still reach the slave when it closes.
class Pty {
 public:
  Pty(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // ADD_FAILURE, because the fatal ASSERT macros return from the function and cannot be used in
    // a constructor.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
    // Non-blocking, so a read with nothing there or a write the kernel has no room for returns at
    // once instead of hanging the test.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  int slave() const { return slave_; }

  // What the program sent, once it has been quiet for a moment.
  std::string output() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // 50 ms without a byte counts as quiet, so each call takes at least that long unless the
      // read fails. The bytes are consumed: the next call returns just what was sent since.
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // The terminal goes away, as when its window is closed.
  void hangUp() {
    ::close(master_);
    // The destructor closes master_ again. With -1 that call merely fails, while the old number
    // might by then belong to another file.
    master_ = -1;
  }
  // A short write fails the assertion, so a test cannot go on with half of its input.
  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // This changes the size the kernel reports. The pseudo-terminal is not the controlling
    // terminal of the test, so no SIGWINCH comes from it, and tests that need the signal raise it
    // themselves.
    ioctl(master_, TIOCSWINSZ, &size);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TerminalDisplayOptions on(const Pty& pty, const char* term = "xterm-256color") {
  TerminalDisplayOptions options;
  options.input_fd = pty.slave();
  options.output_fd = pty.slave();
  options.term = term;
  return options;
}

// Records what the keys deliver. Typed words and refusals share one list, so their order can be
// checked; pasted text goes to a string of its own, so a test can tell whether a character came as
// a key or as paste.
class KeyList final : public KeySink {
 public:
  void pushKey(std::uint16_t key_word) override { words.push_back(key_word); }
  // Keeps the character in the low byte and drops the scan code: 1E61 becomes 'a'.
  void pushPasted(std::uint16_t key_word) override { pasted.push_back(static_cast<char>(key_word & 0xFF)); }
  // In `words`, where the refused character came.
  static constexpr std::uint16_t kRefusal = 0xFFFF;
  void refuseKey() override { words.push_back(kRefusal); }
  std::vector<std::uint16_t> words;
  std::string pasted;
};

ScreenImage picture() {
  ScreenImage image;
  // The tests search the output for these characters as UTF-8: B0h is sent as U+2591, 01h as
  // U+263A and 0Dh as U+266A. In the attribute the high digit is the background, so 17h is light
  // grey on blue.
  image.fill(0xB0, 0x17);
  image.set(0, 0, 0x01, 0x1F);   // smiling face
  image.set(12, 40, 0x0D, 0x4E);  // note
  return image;
}

const CursorView kHidden{0, 0, CursorLook::Hidden};

TEST(TerminalDisplay, MeasuresTheWindowWithoutSendingAnything) {
  Pty pty(100, 30);
  TerminalDisplay display(on(pty));
  EXPECT_TRUE(display.isTerminal());
  EXPECT_EQ(display.columns(), 100);
  EXPECT_EQ(display.rows(), 30);
  EXPECT_TRUE(display.hasColour());
  pty.resize(79, 30);
  // The new width shows without a signal or a redraw: the size is asked for again, not remembered
  // from the start.
  EXPECT_EQ(display.columns(), 79);
  // Creating a display and asking for its size and colours must leave the terminal untouched;
  // output starts with show().
  EXPECT_EQ(pty.output(), "");
}

TEST(TerminalDisplay, ColourOnlyWhereTheTerminalHasItAndNoColorIsUnset) {
  Pty pty(80, 25);
  // The displays here are temporaries, each destroyed before the next one is made on the same
  // terminal.
  EXPECT_FALSE(TerminalDisplay(on(pty, "xterm-mono")).hasColour());
  TerminalDisplayOptions no_colour = on(pty);
  no_colour.colour_allowed = false;
  EXPECT_FALSE(TerminalDisplay(no_colour).hasColour());
  EXPECT_TRUE(TerminalDisplay(on(pty, "xterm")).hasColour());
}

// A command line that asks for colour overrides NO_COLOR: the screen shown
// without colours is drawn again in them. A terminal without any stays so.
TEST(TerminalDisplay, ColourAllowedAfterNoColorRepaintsInColour) {
  Pty pty(80, 25);
  TerminalDisplayOptions no_colour = on(pty);
  no_colour.colour_allowed = false;
  TerminalDisplay display(no_colour);
  display.show(picture(), kHidden);
  // The picture's ground is blue: no background colour before, the VGA
  // blue of the 256-colour palette after.
  const std::string plain = pty.output();
  // Checked before allowColour(), since otherwise the colour found later could have been there
  // from the start.
  EXPECT_EQ(plain.find("48;5;"), std::string::npos);
  display.allowColour();
  EXPECT_TRUE(display.hasColour());
  // There is no second show() in between: allowColour() itself has to send the picture again.
  const std::string coloured = pty.output();
  EXPECT_NE(coloured.find("\x1b[48;5;19m"), std::string::npos);
  // Closed before another display takes over the same terminal.
  display.close();

  TerminalDisplayOptions mono = on(pty, "xterm-mono");
  mono.colour_allowed = false;
  TerminalDisplay mono_display(mono);
  mono_display.allowColour();
  EXPECT_FALSE(mono_display.hasColour());
}

TEST(TerminalDisplay, OnlyATerminalThatCanPlaceTheCursorCanShowTheScreen) {
  Pty pty(80, 25);
  struct Case {
    const char* term;
    bool known;
    bool can_show;
  };
  // Being known and being usable are separate: "dumb" has a description but cannot place the
  // cursor, while the last type has no description at all.
  const Case cases[] = {
      {"xterm-256color", true, true},
      {"tmux-256color", true, true},
      {"dumb", true, false},
      {"no-such-terminal-type", false, false},
  };
  for (const Case& c : cases) {
    TerminalDisplay display(on(pty, c.term));
    EXPECT_EQ(display.terminalType(), c.term);
    EXPECT_EQ(display.terminalKnown(), c.known) << c.term;
    EXPECT_EQ(display.canShowScreen(), c.can_show) << c.term;
    // The rest is for terminals that cannot show the screen: show() must be refused without a
    // trace, and close() must also send nothing when the display never ran.
    if (c.can_show) continue;
    // Nothing is ever sent: no screen drawn as one long line.
    display.show(picture(), kHidden);
    EXPECT_FALSE(display.running()) << c.term;
    display.close();
    EXPECT_EQ(pty.output(), "") << c.term;
  }
}

TEST(TerminalDisplay, ShowsCodePage437AndSendsOnlyWhatChanged) {
  Pty pty(80, 25);
  TerminalDisplay display(on(pty));
  ScreenImage image = picture();
  display.show(image, kHidden);
  const std::string full = pty.output();
  EXPECT_NE(full.find("\u263A"), std::string::npos);
  EXPECT_NE(full.find("\u266A"), std::string::npos);
  EXPECT_NE(full.find("\u2591"), std::string::npos);

  // One full row of changed cells, 80 out of 80 x 25 = 2000. The limit of 300 bytes leaves room
  // for cursor and colour codes but not for a whole repaint.
  for (int c = 0; c < 80; ++c) image.set(5, c, 'x', 0x70);
  display.show(image, kHidden);
  const std::string one_row = pty.output();
  EXPECT_NE(one_row.find("xxxx"), std::string::npos);
  EXPECT_LT(one_row.size(), 300u);

  // The same image again has no differences, so not a single byte may go out.
  display.show(image, kHidden);
  EXPECT_EQ(pty.output(), "");
}

TEST(TerminalDisplay, SmallWindowShowsANoticeUntilItGrows) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);
  // Reads away the first drawing, so that the searches below cannot find its characters.
  pty.output();

  pty.resize(70, 20);
  std::raise(SIGWINCH);
  KeyList sink;
  // The signal alone draws nothing; the new size is acted on when the keys are pumped.
  keys.pump(sink);
  const std::string notice = pty.output();
  EXPECT_NE(notice.find("Tarvik needs a window of 80 x 25 or more; this one is 70 x 20."), std::string::npos) << notice;
  // While the notice is up a new picture must not be drawn over it.
  display.show(picture(), kHidden);
  EXPECT_EQ(pty.output().find("\u263A"), std::string::npos);

  pty.resize(90, 27);
  std::raise(SIGWINCH);
  // No show() after the window has grown: pump() has to bring back the picture by itself,
  // including one handed over while the notice was up.
  keys.pump(sink);
  EXPECT_NE(pty.output().find("\u263A"), std::string::npos);
  EXPECT_TRUE(sink.words.empty());
}

TEST(TerminalDisplay, TheNoticeIsShortenedToFitTheWindow) {
  struct Case {
    int columns, rows;
    const char* notice;
  };
  // The longest wording that fits is used. The full one takes 62 columns at these sizes, so at 60
  // the one without "or more" is used, which takes 54. At 45 the next takes 38, and at 30 the next
  // takes 26. Four columns are too few even for the size, so it is cut off after four characters.
  const Case cases[] = {
      {60, 20, "Tarvik needs a window of 80 x 25; this one is 60 x 20."},
      {45, 30, "Tarvik needs 80 x 25; this is 45 x 30."},
      {30, 10, "Needs 80 x 25, not 30 x 10"},
      {10, 5, "80 x 25"},
      {4, 2, "80x2"},
  };
  for (const Case& c : cases) {
    Pty pty(80, 25);
    VirtualClock clock;
    TerminalDisplay display(on(pty));
    TerminalKeys keys(display, clock);
    display.show(picture(), kHidden);
    pty.output();
    pty.resize(c.columns, c.rows);
    std::raise(SIGWINCH);
    KeyList sink;
    keys.pump(sink);
    const std::string notice = pty.output();
    EXPECT_NE(notice.find(c.notice), std::string::npos) << c.columns << "x" << c.rows << ": " << notice;
  }
}

TEST(TerminalDisplay, CloseGivesTheTerminalBack) {
  Pty pty(80, 25);
  termios before{};
  // The settings belong to the terminal, not to the display, so they can be read through the slave
  // before, during and after.
  tcgetattr(pty.slave(), &before);
  {
    TerminalDisplay display(on(pty));
    display.show(picture(), CursorView{3, 4, CursorLook::Bar});
    termios during{};
    tcgetattr(pty.slave(), &during);
    // No line editing, no echo, and no signals from keys: Ctrl-C has to arrive as a byte.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    display.close();
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  // Read after the display is gone, so this holds everything from the first drawing to the last
  // reset.
  const std::string bytes = pty.output();
  EXPECT_NE(bytes.find("\x1b[3 q"), std::string::npos);    // the insert shape was shown
  EXPECT_NE(bytes.find("\x1b[?1049l"), std::string::npos);  // normal screen again
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);    // cursor visible
}

// Modes the program sets while it has the terminal and gives back after:
// bracketed paste, and Alt keys sent after an Escape (xterm's default sets
// the eighth bit instead, which in UTF-8 reads as a typed accented letter).
struct InputMode {
  const char* name;
  const char* on;
  const char* off;
};
// The second mode string saves the two settings with "s" before it sets them, and its counterpart
// restores them with "r", so the user's own choice comes back instead of simply being switched
// off.
constexpr InputMode kInputModes[] = {
    {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l"},
    {"Alt sends Escape", "\x1b[?1036;1039s\x1b[?1036;1039h", "\x1b[?1036;1039r"},
};

TEST(TerminalDisplay, InputModesAreOnWhileTheProgramHasTheTerminal) {
  for (const InputMode& mode : kInputModes) {
    Pty pty(80, 25);
    TerminalDisplay display(on(pty));
    // Both sequences are there before anything is shown, and they must agree with what suspend(),
    // resume() and close() send further down.
    EXPECT_NE(display.resetSequence().find(mode.off), std::string::npos) << mode.name;
    EXPECT_NE(display.resumeSequence().find(mode.on), std::string::npos) << mode.name;
    display.show(picture(), kHidden);
    std::string bytes = pty.output();
    EXPECT_NE(bytes.find(mode.on), std::string::npos) << mode.name;
    // Looking for the opposite string as well catches a mode that is switched on and straight off
    // again.
    EXPECT_EQ(bytes.find(mode.off), std::string::npos) << mode.name;

    display.suspend();
    bytes = pty.output();
    EXPECT_NE(bytes.find(mode.off), std::string::npos) << mode.name;
    // Output was read away before suspend(), so an "on" string here could only have been sent
    // while giving the terminal back.
    EXPECT_EQ(bytes.find(mode.on), std::string::npos) << mode.name;
    display.resume();
    EXPECT_NE(pty.output().find(mode.on), std::string::npos) << mode.name;

    display.close();
    bytes = pty.output();
    EXPECT_NE(bytes.find(mode.off), std::string::npos) << mode.name;
    EXPECT_EQ(bytes.find(mode.on), std::string::npos) << mode.name;
  }
}

struct Typed {
  const char* name;
  const char* term;
  std::string bytes;
  std::vector<std::uint16_t> words;
};

TEST(TerminalKeys, TypedBytesBecomeKeyWords) {
  // Two literals are split, after "\x1b" and after "\xac", because the '0' or 'b' that follows
  // would be taken as another hex digit. The terminal type is part of a row because it selects the
  // description ncurses works with: the same bytes may be a known key under one type and loose
  // characters under another.
  const Typed cases[] = {
      {"letters", "xterm-256color", "aZ", {0x1E61, 0x2C5A}},
      {"Enter, Tab, Backspace", "xterm-256color", "\r\t\x7f", {0x1C0D, 0x0F09, 0x0E08}},
      {"Ctrl-C", "xterm-256color", "\x03", {0x0000}},
      {"e acute in UTF-8", "xterm-256color", "\xc3\xa9", {0x0082}},
      {"arrows", "xterm-256color", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
      {"Ctrl-Left, Ctrl-End", "xterm-256color", "\x1b[1;5D\x1b[1;5F", {0x7300, 0x7500}},
      {"F1, F10, Shift-F1, Alt-F10", "xterm-256color", "\x1bOP\x1b[21~\x1b[1;2P\x1b[21;3~",
       {0x3B00, 0x4400, 0x5400, 0x7100}},
      {"Alt letters and digits", "xterm-256color", "\x1bh\x1b" "0", {0x2300, 0x8100}},
      {"xterm Home and End under tmux's description", "tmux-256color", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
      {"Ctrl-PgDn, Ctrl-Home under tmux", "tmux-256color", "\x1b[6;5~\x1b[1;5H", {0x7600, 0x7700}},
      {"Ins, Del", "tmux-256color", "\x1b[2~\x1b[3~", {0x5200, 0x5300}},
      {"an unknown sequence types nothing", "xterm-256color", "\x1b[99;9~q", {0x1071}},
      // The program refuses them (with its Beep), in their place among the keys.
      {"euro sign and tick refused", "xterm-256color", "a\xe2\x82\xac" "b\xe2\x9c\x93",
       {0x1E61, KeyList::kRefusal, 0x3062, KeyList::kRefusal}},
  };
  for (const Typed& c : cases) {
    Pty pty(80, 25);
    VirtualClock clock;
    TerminalDisplay display(on(pty, c.term));
    TerminalKeys keys(display, clock);
    display.show(picture(), kHidden);
    pty.type(c.bytes);
    KeyList sink;
    // A single pump() must deliver everything typed so far, up to the last byte.
    keys.pump(sink);
    EXPECT_EQ(sink.words, c.words) << c.name;
  }
}

TEST(TerminalKeys, EscapeAloneArrivesAfterTheShortDelay) {
  Pty pty(80, 25);
  // A real clock, because the Escape becomes Esc only when time passes.
  RealClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);
  pty.type("\x1b");
  // One wait and one pump have to be enough. If the wait ended as soon as the byte came in, the
  // Escape would still be pending and the list empty.
  keys.waitForInput(clock.now() + kPitClocksPerSecond);
  KeyList sink;
  keys.pump(sink);
  ASSERT_EQ(sink.words, std::vector<std::uint16_t>{0x011B});
}

TEST(TerminalKeys, ALongPasteArrivesWhole) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);
  std::string text;
  while (text.size() < 1500) text += "MB T180 O3 L16 CDEFGAB ";
  pty.type(text);
  KeyList sink;
  keys.pump(sink);
  ASSERT_EQ(sink.words.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(sink.words[i] & 0xFF, text[i]) << i;
}

TEST(TerminalKeys, APasteArrivesAsTextNotKeys) {
  struct PasteCase {
    const char* name;
    std::vector<std::string> reads;  // typed with a short pause between
    std::string pasted;
    std::vector<std::uint16_t> words;
  };
  std::string long_text;
  while (long_text.size() < 1500) long_text += "MB T180 O3 L16 CDEFGAB\r\n";
  std::string long_pasted;
  for (char c : long_text) {
    // The text has CR LF line ends, and each should arrive as one blank: CR turns into it and LF
    // vanishes.
    if (c != '\n') long_pasted.push_back(c == '\r' ? ' ' : c);
  }
  // What follows the end marker must be a key again: the last CR of the first row is Enter (1C0D),
  // while the CR inside the paste is a blank.
  const PasteCase cases[] = {
      {"line ends, Esc and keys inside", {"\x1b[200~ab\r\nc\x1b\x1bOP\x1b[21~\rd\x1b[201~\r"}, "ab c d", {0x1C0D}},
      {"markers split over reads", {"\x1b[20", "0~xy\x1b[2", "01~q"}, "xy", {0x1071}},
      {"a long paste", {"\x1b[200~" + long_text + "\x1b[201~"}, long_pasted, {}},
  };
  for (const PasteCase& c : cases) {
    Pty pty(80, 25);
    RealClock clock;
    TerminalDisplay display(on(pty));
    TerminalKeys keys(display, clock);
    display.show(picture(), kHidden);
    for (const std::string& read : c.reads) {
      pty.type(read);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    KeyList sink;
    const PitClocks until = clock.now() + 2 * kPitClocksPerSecond;
    // The text may take several rounds to arrive. The two seconds end the loop if characters go
    // missing, and the checks below then report it.
    while (sink.pasted.size() < c.pasted.size() && clock.now() < until) {
      keys.pump(sink);
      // A short limit, so that the loop gets back to its own deadline even when no more input
      // comes.
      keys.waitForInput(clock.now() + pitFromMilliseconds(50));
    }
    // Picks up keys after the paste that the loop, which counts pasted characters alone, may have
    // left behind.
    keys.pump(sink);
    EXPECT_EQ(sink.pasted, c.pasted) << c.name;
    EXPECT_EQ(sink.words, c.words) << c.name;
  }
}

TEST(TerminalKeys, WaitingSleepsUntilTheDeadlineOrInput) {
  Pty pty(80, 25);
  RealClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);

  PitClocks start = clock.now();
  keys.waitForInput(start + pitFromMilliseconds(30));
  PitClocks waited = clock.now() - start;
  // The lower limit is exact, as waking early would be a fault; the upper one is wide, so that a
  // busy machine does not fail the test.
  EXPECT_GE(waited, pitFromMilliseconds(30));
  EXPECT_LT(waited, pitFromMilliseconds(1000));

  pty.type("k");
  start = clock.now();
  // The byte was typed before the wait began and there is no deadline, so a wait that missed
  // earlier input would never return.
  keys.waitForInput(kForever);
  waited = clock.now() - start;
  EXPECT_LT(waited, pitFromMilliseconds(1000));
  KeyList sink;
  keys.pump(sink);
  EXPECT_EQ(sink.words, std::vector<std::uint16_t>{0x256B});
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Bytes typed with pauses between them while the program reads nothing (a
// note plays), then read at once: each key is decoded by when it arrived.
TEST(TerminalKeys, KeysAreTimedAsTheyArriveNotAsTheyAreRead) {
  struct Burst {
    std::string bytes;
    int pause_after_ms;
  };
  struct Case {
    const char* name;
    std::vector<Burst> typed;
    std::vector<std::uint16_t> words;
  };
  const std::string f10 = "\x1b[21~";
  // In the paired rows the Escapes are 40 ms away from the next F10. In the single burst there is
  // no gap at all, and Esc stays a key of its own because the sequence after it starts with its
  // own Escape.
  const Case cases[] = {
      {"Esc, then x 200 ms later", {{"\x1b", 200}, {"x", 0}}, {0x011B, 0x2D78}},
      {"Esc, then Down 150 ms later", {{"\x1b", 150}, {"\x1bOB", 0}}, {0x011B, 0x5000}},
      {"Escape x at once is Alt-X", {{"\x1bx", 0}}, {0x2D00}},
      {"F10 Esc pairs typed quickly",
       {{f10, 40}, {"\x1b", 40}, {f10, 40}, {"\x1b", 40}, {f10, 40}, {"\x1b", 40}},
       {0x4400, 0x011B, 0x4400, 0x011B, 0x4400, 0x011B}},
      {"F10 Esc pairs in one burst", {{f10 + "\x1b" + f10 + "\x1b", 40}}, {0x4400, 0x011B, 0x4400, 0x011B}},
      {"Esc, then Down at once", {{"\x1b\x1bOB", 0}}, {0x011B, 0x5000}},
  };
  for (const Case& c : cases) {
    Pty pty(80, 25);
    RealClock clock;
    TerminalDisplay display(on(pty));
    TerminalKeys keys(display, clock);
    display.show(picture(), kHidden);
    for (const Burst& burst : c.typed) {
      pty.type(burst.bytes);
      // Nothing is pumped during the pauses, so the right answer has to come from arrival times
      // noted while the program was not reading.
      pause(burst.pause_after_ms);
    }
    KeyList sink;
    keys.pump(sink);
    // A last lone Escape settles once its window has passed.
    const PitClocks until = clock.now() + kPitClocksPerSecond;
    // Needed by rows that end in an Escape; for the others the first pump() normally has all the
    // words already, and the loop is skipped.
    while (sink.words.size() < c.words.size() && clock.now() < until) {
      keys.waitForInput(until);
      keys.pump(sink);
    }
    EXPECT_EQ(sink.words, c.words) << c.name;
  }
}

TEST(TerminalKeys, ANotesSleepEndsWhenAKeyArrives) {
  Pty pty(80, 25);
  RealClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);
  // Types from a second thread, since this one is asleep in sleepUntilInput() when the key has to
  // arrive.
  std::thread typist([&pty] {
    pause(100);
    pty.type("q");
  });
  const PitClocks start = clock.now();
  keys.sleepUntilInput(clock, start + 30 * kPitClocksPerSecond);
  // Joined before the checks, so that the thread is finished with `pty` before the test can end.
  typist.join();
  // Far below the 30 seconds asked for, so the key must have ended the sleep, not the deadline.
  EXPECT_LT(clock.now() - start, 10 * kPitClocksPerSecond);
  KeyList sink;
  keys.pump(sink);
  EXPECT_EQ(sink.words, std::vector<std::uint16_t>{0x1071});
}

TEST(TerminalKeys, TheTerminalIsStillSetUpWhileTheReaderFeedsNcurses) {
  Pty pty(80, 25);
  termios before{};
  tcgetattr(pty.slave(), &before);
  {
    VirtualClock clock;
    TerminalDisplay display(on(pty));
    TerminalKeys keys(display, clock);
    display.show(picture(), kHidden);
    termios during{};
    tcgetattr(pty.slave(), &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Nothing is read while the program has given the terminal back (in
    // the user's line mode, which hands over whole lines).
    display.suspend();
    // The newline matters: in line mode a reader gets nothing until the line is complete.
    pty.type("s\n");
    // Gives a reader that was still active the time to take the bytes, which would make the next
    // check fail.
    pause(50);
    pollfd typed{pty.slave(), POLLIN, 0};
    // Fatal on failure, because the read() below would block for good if the bytes were gone.
    ASSERT_EQ(poll(&typed, 1, 1000), 1);
    char bytes[8] = {};
    ASSERT_GE(read(pty.slave(), bytes, sizeof bytes), 1);
    EXPECT_EQ(bytes[0], 's');
    // The terminal is taken back and then closed, so the comparison at the end covers a full round
    // of suspend and resume.
    display.resume();
    display.close();
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(TerminalKeys, OnlyCtrlCActsWhileTheWindowIsTooSmall) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  display.show(picture(), kHidden);
  pty.output();
  pty.resize(60, 20);
  std::raise(SIGWINCH);
  KeyList sink;
  keys.pump(sink);
  EXPECT_TRUE(display.showingNotice());
  // Two Downs, a Backspace and a y, none of which may come through, then Ctrl-C, which must.
  pty.type("\x1bOB\x1bOB\x7f" "y\x03");
  keys.pump(sink);
  EXPECT_EQ(sink.words, std::vector<std::uint16_t>{0x0000});

  pty.resize(80, 25);
  std::raise(SIGWINCH);
  keys.pump(sink);
  EXPECT_FALSE(display.showingNotice());
  pty.type("y");
  keys.pump(sink);
  // The list still holds just the earlier zero before the new y (1579): keys typed under the
  // notice were thrown away, not kept for later.
  EXPECT_EQ(sink.words, (std::vector<std::uint16_t>{0x0000, 0x1579}));
}

// A terminal that goes away (its window closed, with no hang-up signal
// reaching the program) ends the program the Ctrl-Break way: no key will
// ever come from it.
TEST(TerminalKeys, AClosedTerminalComesOnceAsKeyWordZero) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  KeyList sink;
  pty.type("a");
  // Bounded by a count of tries, since a virtual clock need not advance with real time.
  for (int i = 0; i < 40 && sink.words.empty(); ++i) {
    keys.waitForInput(clock.now() + pitFromMilliseconds(50));
    keys.pump(sink);
  }
  pty.hangUp();
  for (int i = 0; i < 40 && sink.words.size() < 2; ++i) {
    keys.waitForInput(clock.now() + pitFromMilliseconds(50));
    keys.pump(sink);
  }
  // One more round after the zero word has come: it must not be repeated.
  keys.pump(sink);
  EXPECT_EQ(sink.words, (std::vector<std::uint16_t>{0x1E61, 0x0000}));
}

TEST(TerminalKeys, APendingBreakComesOnceAsKeyWordZero) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalDisplay display(on(pty));
  TerminalKeys keys(display, clock);
  // The flag is shared by the whole process, so this test needs no signal, and it must leave the
  // flag cleared for the tests after it.
  setBreakPending();
  keys.waitForInput(kForever);  // returns at once
  KeyList sink;
  keys.pump(sink);
  // The second pump() finds nothing, because the first one took the flag down when it delivered
  // the word.
  keys.pump(sink);
  EXPECT_EQ(sink.words, std::vector<std::uint16_t>{0x0000});
  EXPECT_FALSE(breakPending());
  EXPECT_EQ(keys.lockStates(), 0);  // a pty is no Linux console
}

TEST(TerminalSession, AnInterruptSetsTheBreakFlag) {
  Pty pty(80, 25);
  VirtualClock clock;
  TerminalSession session(clock, on(pty));
  // The session's handler has to be in place by now, as the default action of SIGINT would end the
  // test program.
  std::raise(SIGINT);
  EXPECT_TRUE(breakPending());
  KeyList sink;
  // Turns the flag into a key word, which also clears it again.
  session.keys().pump(sink);
  EXPECT_EQ(sink.words, std::vector<std::uint16_t>{0x0000});
}

TEST(TerminalSessionDeathTest, ASecondInterruptRestoresTheTerminalAndExits) {
  // The fast style forks without starting the program again, so the child works on this very
  // pseudo-terminal and the parent can inspect what it left behind.
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty(80, 25);
  termios before{};
  tcgetattr(pty.slave(), &before);
  // Two different signals are raised on purpose: they count together, so the first sets the flag
  // and the second exits with code 1.
  EXPECT_EXIT(
      {
        VirtualClock clock;
        TerminalSession session(clock, on(pty));
        session.display().show(picture(), kHidden);
        std::raise(SIGTERM);
        std::raise(SIGINT);
      },
      testing::ExitedWithCode(1), "");
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const std::string bytes = pty.output();
  EXPECT_NE(bytes.find("\x1b[?1049l"), std::string::npos);
  // Either string may be sent more than once, so the last of each is compared: the final word must
  // be "off".
  for (const InputMode& mode : kInputModes) EXPECT_GT(bytes.rfind(mode.off), bytes.rfind(mode.on)) << mode.name;
}

TEST(TerminalSessionDeathTest, ACrashRestoresTheTerminalFirst) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty(80, 25);
  termios before{};
  tcgetattr(pty.slave(), &before);
  // The process must still die of SIGABRT after the terminal is restored, so that whoever started
  // it sees a crash and not a normal exit.
  EXPECT_EXIT(
      {
        VirtualClock clock;
        TerminalSession session(clock, on(pty));
        session.display().show(picture(), kHidden);
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "");
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const std::string bytes = pty.output();
  EXPECT_NE(bytes.find("\x1b[?1049l"), std::string::npos);
  for (const InputMode& mode : kInputModes) EXPECT_GT(bytes.rfind(mode.off), bytes.rfind(mode.on)) << mode.name;
}

TEST(TerminalSession, CloseRestoresTheTerminalAndThenPrints) {
  Pty pty(80, 25);
  termios before{};
  tcgetattr(pty.slave(), &before);
  // The word struct is required, as a function of the same name hides the type. The handler is
  // noted before the session is created, to compare with at the end.
  struct sigaction before_session {};
  sigaction(SIGINT, nullptr, &before_session);
  VirtualClock clock;
  TerminalSession session(clock, on(pty));
  session.display().show(picture(), kHidden);
  pty.output();
  // There is no close() before this call: it has to give the terminal back itself and then print.
  session.printAfterClose("Tarvik needs a window of 80 x 25 or more; this one is 80 x 24.");
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const std::string bytes = pty.output();
  const std::size_t restored = bytes.find("\x1b[?1049l");
  const std::size_t message = bytes.find("Tarvik needs a window of 80 x 25 or more; this one is 80 x 24.\r\n");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  // The order matters: text printed before the switch back to the normal screen would disappear
  // with the alternate one.
  EXPECT_LT(restored, message);
  // The handlers are gone with the session.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  // The session object still exists here, so the old handler must have come back with the closing,
  // not with the destructor.
  EXPECT_EQ(now.sa_handler, before_session.sa_handler);
}

}  // namespace
}  // namespace tarvik
