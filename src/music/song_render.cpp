#include "music/song_render.h"

#include "music/music_engine.h"
#include "platform/audio/audio_selection.h"
#include "platform/pc/display.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/key_words.h"
#include "tui/keyboard_input.h"
#include "tui/text_screen.h"

namespace tarvik {
namespace {

// The offline run asks for keys before every note: looking at the user's
// keyboard on every 32nd time is often enough to feel at once and costs
// nothing measurable.
constexpr int kPollEvery = 32;

// The offline machine's keyboard: nothing is typed on it, except the one
// Esc that ends its play run when the user asks the export to stop.
class StopKeys final : public KeyInput {
 public:
  explicit StopKeys(std::function<bool()> stop_wanted) : stop_wanted_(std::move(stop_wanted)) {}

  void pump(KeySink& sink) override {
    if (stopped_ || ++pumps_ % kPollEvery != 0) return;
    stopped_ = stop_wanted_();
    if (stopped_) sink.pushKey(bios_key::kEsc);
  }
  // Nothing waits for a key in a play run; a wait would never end.
  void waitForInput(PitClocks) override {}

 private:
  std::function<bool()> stop_wanted_;
  int pumps_ = 0;
  bool stopped_ = false;
};

// The title row of the offline screen, without the blanks around it.
std::string titleRow(const ScreenImage& screen) {
  std::string title;
  for (int column = 0; column < ScreenDriver::kColumns; ++column) {
    title += static_cast<char>(screen.character(0, column));
  }
  const std::size_t first = title.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string::npos) return {};
  const std::size_t last = title.find_last_not_of(std::string_view(" \0", 2));
  return title.substr(first, last - first + 1);
}

// The songs of the session, in their order and with the same selection.
void copySongs(const SongLibrary& from, SongLibrary& to) {
  for (const SongRecord* song = from.songs().head(); song != nullptr; song = song->next) {
    const SongText* text = song->text;
    std::unique_ptr<SongRecord> copy = to.NewSong(text != nullptr ? text->title() : std::string_view{},
                                                  text != nullptr ? text->play() : std::string_view{});
    if (copy != nullptr) to.songs().append(std::move(copy));
  }
  for (const SongRecord* entry = from.selectedSongs().head(); entry != nullptr; entry = entry->next) {
    const SongRecord* song = from.songs().findText(entry->text);
    SongRecord* copy = song != nullptr ? to.songs().findNumber(song->number) : nullptr;
    if (copy == nullptr) continue;
    to.Select(*copy, SelectedWindow::Keep);
  }
}

}  // namespace

SongRender::SongRender(const SongLibrary& songs, const ConductorSettings& conductor, const AreaAttributes& colors,
                       KeyboardBios& keys, Clock& session_clock)
    : songs_(songs), conductor_(conductor), colors_(colors), keys_(keys), session_clock_(session_clock) {}

bool SongRender::stopWanted() {
  // The progress box reaches the terminal while nothing else waits.
  session_clock_.announceWait(session_clock_.now());
  while (keys_.keyAvailable()) {
    const std::uint16_t word = keys_.peekKey();
    // Ctrl-Break stops the export and is left for the session to act on.
    if (word == 0) return true;
    keys_.readKey();
    if ((word & 0xFF) == key::kEsc) return true;
  }
  return false;
}

bool SongRender::PlayInto(AudioOutput& audio, bool selected_only, const Progress& progress) {
  stopped_ = false;
  std::string shown_title;
  VirtualClock clock;
  MemoryDisplay display;
  EmulatedPc* machine = nullptr;
  StopKeys keys([&] {
    if (machine != nullptr && progress) {
      std::string title = titleRow(machine->video.memory());
      if (!title.empty() && title != shown_title) {
        shown_title = std::move(title);
        progress(shown_title);
      }
    }
    stopped_ = stopWanted();
    return stopped_;
  });
  EmulatedPc pc(clock, display, keys, audio, 0);
  machine = &pc;
  TextScreen tui(pc, colors_);
  HelpTopics topics;
  SongLibrary library(tui.dialogs, pc.allocation, topics);
  copySongs(songs_, library);
  MusicEngine music(pc, tui, colors_, library, topics);
  pc.startUp();
  music.startUp();
  // Start-up set the Conductor's defaults: the session's settings rule.
  music.conductor = conductor_;
  audio.start();
  if (selected_only) {
    music.player.PlaySelectedSongs(0);
  } else {
    music.player.PlayAllSongs(0);
  }
  // The file ends with the run: background music still going is cut.
  music.background.StopBackgroundMusic();
  pc.tick.stop();
  audio.finish(clock.now());
  return !stopped_;
}

SoundRenderResult SongRender::Render(SoundRenderRequest& request) {
  const bool to_file = request.file != nullptr;
  const std::unique_ptr<SoundFileOutput> output =
      to_file ? openSoundFile(std::move(request.file), request.format) : openSoundCapture(request.format);
  SoundRenderResult result;
  const Progress progress = request.progress;
  if (!PlayInto(*output, request.selected_only, progress)) {
    // The output goes without being kept: nothing reaches the disk.
    result.outcome = SoundRenderResult::Outcome::Cancelled;
    return result;
  }
  // keep() of an output that failed keeps nothing and says why.
  if (to_file || output->failed()) result.error = output->keep();
  if (result.error) return result;
  if (!to_file) result.bytes = output->takeBytes();
  result.outcome = SoundRenderResult::Outcome::Done;
  return result;
}

}  // namespace tarvik
