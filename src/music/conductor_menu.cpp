#include "music/conductor_menu.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "music/conductor_lists.h"
#include "tui/dialogs.h"
#include "tui/help_topics.h"
#include "tui/keyboard_input.h"
#include "tui/menu_catalogue.h"
#include "tui/pick_list.h"
#include "tui/portal.h"
#include "tui/text_output.h"

namespace tarvik {
namespace {

constexpr int kLastPitchItem = static_cast<int>(kPitchVoices.size()) - 1;
constexpr int kVoiceNameWidth = 10;

// The "Select Pitch" item of a voice: Soprano first, Bass last; a voice
// beyond either end stands on that end.
int pitchItem(int voice) { return std::clamp(kPitchVoices[0].octaves - voice, 0, kLastPitchItem); }

// What the menu's items do, in its order; each tells whether it changed
// something. The last item, "Exit Conductor", has none.
using MenuAction = bool (ConductorMenu::*)();
constexpr std::array<MenuAction, menu_items::kConductor.size() - 1> kMenuActions = {
    &ConductorMenu::SelectTempo, &ConductorMenu::SelectVersion, &ConductorMenu::SelectPitch,
    &ConductorMenu::ClockOnOff,  &ConductorMenu::NoteOnOff,     &ConductorMenu::SelectWaitBetweenSongs,
};

}  // namespace

ConductorMenu::ConductorMenu(ConductorSettings& conductor, PickLists& pick_lists, Dialogs& dialogs, Portals& portals,
                             KeyboardInput& input, TextOutput& text, HelpTopics& topics)
    : conductor_(conductor),
      pick_lists_(pick_lists),
      dialogs_(dialogs),
      portals_(portals),
      input_(input),
      text_(text),
      topics_(topics) {}

CommandResult ConductorMenu::RunConductorMenu() {
  const ConductorSettings kept = conductor_;
  bool changed = false;
  changed_outside_ = false;
  const HelpTopicGuard topic(topics_, help_topic::kConductor);
  PortalHandle menu_portal;
  // The bar stays where the user left it from one showing to the next.
  int choice = 0;
  CommandResult result = CommandResult::Nothing;
  for (;;) {
    const int key = pick_lists_.PickList(pick_lists::kConductorFunctions, choice, &menu_portal);
    if (key == key::kEsc) {
      if ((changed || changed_outside_) &&
          dialogs_.AskYesNo("Cancel changes to conductor settings ?", 'Y', ColorArea::AlertBoxes) != Answer::Yes) {
        continue;
      }
      conductor_ = kept;
      input_.requestStatusRedraw();
      result = CommandResult::Cancelled;
      break;
    }
    // F3, "Exit Conductor", and a menu that cannot be shown keep the
    // settings as they are.
    if (key != key::kEnter || choice < 0 || choice >= static_cast<int>(kMenuActions.size())) break;
    if ((this->*kMenuActions[static_cast<std::size_t>(choice)])()) changed = true;
  }
  portals_.closePortal(menu_portal);
  return result;
}

bool ConductorMenu::ClockOnOff() {
  flipSwitch(conductor_.clockUpdateOff, "Clock update during song is off.", "Clock update during song is on.");
  return true;
}

bool ConductorMenu::NoteOnOff() {
  flipSwitch(conductor_.noteDisplayOff, "Note display is off.", "Note display is on.");
  return true;
}

void ConductorMenu::flipSwitch(std::uint8_t& off, std::string_view now_off, std::string_view now_on) {
  off = off != 0 ? 0 : 1;
  const int message = dialogs_.ShowMessage(off != 0 ? now_off : now_on, ColorArea::DisplayOfSongs);
  // The key that ends the message early is only for that: it is dropped.
  if (input_.waitKeyFor(kSwitchMessageTime)) input_.readKey();
  dialogs_.CloseMessage(message);
}

bool ConductorMenu::SelectTempo() {
  int choice = conductor_.tempoStep;
  if (pick_lists_.PickList(pick_lists::kSelectTempo, choice) != key::kEnter) return false;
  const std::int16_t before = conductor_.tempoPercentage;
  conductor_.setTempoStep(choice);
  input_.requestStatusRedraw();
  return conductor_.tempoPercentage != before;
}

bool ConductorMenu::SelectPitch() {
  int choice = pitchItem(conductor_.pitchVoice);
  if (pick_lists_.PickList(pick_lists::kSelectPitch, choice) != key::kEnter) return false;
  const std::int16_t before = conductor_.pitchVoice;
  conductor_.pitchVoice = kPitchVoices[static_cast<std::size_t>(std::clamp(choice, 0, kLastPitchItem))].octaves;
  input_.requestStatusRedraw();
  return conductor_.pitchVoice != before;
}

bool ConductorMenu::SelectVersion() {
  // "Full" is the first item, "Brief" the second.
  int choice = conductor_.version == ConductorSettings::kFull ? 0 : 1;
  if (pick_lists_.PickList(pick_lists::kSelectVersion, choice) != key::kEnter) return false;
  const std::uint8_t before = conductor_.version;
  conductor_.version = choice == 0 ? ConductorSettings::kFull : ConductorSettings::kBrief;
  input_.requestStatusRedraw();
  return conductor_.version != before;
}

bool ConductorMenu::SelectWaitBetweenSongs() {
  int choice = conductor_.waitIndex;
  if (pick_lists_.PickList(pick_lists::kWaitBetweenSongs, choice) != key::kEnter) return false;
  conductor_.waitIndex = static_cast<std::int16_t>(std::clamp<int>(choice, 0, ConductorSettings::kMaxWaitIndex));
  return true;
}

void ConductorMenu::ConductorStatusText() {
  std::string words(kPitchVoices[static_cast<std::size_t>(pitchItem(conductor_.pitchVoice))].name);
  words.resize(kVoiceNameWidth, ' ');
  words += conductor_.version == ConductorSettings::kBrief ? "Brief  " : "Full   ";
  words += "Tempo ";
  text_.putFormatted(words);
  text_.putNumber(conductor_.tempoPercentage, 3, 1);
  text_.putFormatted("%");
}

}  // namespace tarvik
