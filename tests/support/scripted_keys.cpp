/*
 * Queues the keys of a test and plays them to a KeySink in script order. The builder calls append
 * to script_; waitForInput moves one untimed key at a time from there to released_, and pump hands
 * on released_ first, then the timed keys at the front that are due. As only the front entry is
 * looked at, an untimed key or an action holds back the timed keys behind it until a wait takes
 * it.
 */
#include "support/scripted_keys.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace tarvik::test {
namespace {

// Scan codes of the PC keyboard for the printable ASCII characters.
std::uint8_t scanCodeFor(char c) {
  static constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::string_view kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  // Scan codes go up by one along a row, so the code is the row's first plus the position: 'd' is
  // third in its row, 0x1E + 2 = 0x20, and 'D' gives the same. A character in no row gives 0.
  static constexpr std::uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int r = 0; r < 4; ++r) {
    std::size_t i = kRows[r].find(c);
    if (i == std::string_view::npos) i = kShifted[r].find(c);
    if (i != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[r] + i);
  }
  return 0;
}

}  // namespace

std::uint16_t ScriptedKeys::keyWordFor(char c) {
  // The cast to an unsigned byte keeps a character above 127 from spreading its sign over the scan
  // code. 'a' gives 0x1E61.
  return static_cast<std::uint16_t>(scanCodeFor(c) << 8 | static_cast<std::uint8_t>(c));
}

ScriptedKeys& ScriptedKeys::key(std::uint16_t key_word) {
  script_.push_back({key_word, PitClocks{-1}, {}});
  return *this;
}

ScriptedKeys& ScriptedKeys::then(std::function<void()> action) {
  script_.push_back({0, PitClocks{-1}, std::move(action)});
  return *this;
}

ScriptedKeys& ScriptedKeys::text(std::string_view characters) {
  for (char c : characters) key(keyWordFor(c));
  return *this;
}

ScriptedKeys& ScriptedKeys::typed(std::u32string_view characters) {
  for (char32_t ch : characters) {
    const std::optional<KeyAction> action = keyActionFor(TermEvent::typed(ch));
    if (!action) continue;
    if (action->kind == KeyAction::Kind::Refused) {
      // A refusal is queued like a key, so it comes in turn with the characters around it.
      script_.push_back({0, PitClocks{-1}, {}, true});
    } else {
      key(action->key_word);
    }
  }
  return *this;
}

ScriptedKeys& ScriptedKeys::keyAt(PitClocks when, std::uint16_t key_word) {
  script_.push_back({key_word, when, {}});
  return *this;
}

void ScriptedKeys::hand(KeySink& sink, const Entry& entry) {
  if (entry.refused) {
    sink.refuseKey();
  } else {
    sink.pushKey(entry.key_word);
  }
}

void ScriptedKeys::pump(KeySink& sink) {
  while (!released_.empty()) {
    hand(sink, released_.front());
    released_.pop_front();
  }
  while (!script_.empty() && script_.front().when >= PitClocks{0} && script_.front().when <= clock_.now()) {
    hand(sink, script_.front());
    script_.pop_front();
  }
}

void ScriptedKeys::discardInput() {
  released_.clear();
  while (!script_.empty() && script_.front().when >= PitClocks{0} && script_.front().when <= clock_.now()) script_.pop_front();
}

void ScriptedKeys::waitForInput(PitClocks deadline) {
  if (!released_.empty()) return;
  while (!script_.empty() && script_.front().action) {
    // Taken off the script before it runs, so an action may add to the script, and one that throws
    // is not run again.
    const std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (script_.empty()) throw ScriptExhausted{describe_ ? describe_() : std::string()};
  const Entry& next = script_.front();
  if (next.when < PitClocks{0}) {
    released_.push_back(next);
    script_.pop_front();
    return;
  }
  // A timed key: time passes until it is typed or the deadline comes.
  clock_.waitUntil(next.when < deadline ? next.when : deadline);
}

void ScriptedKeys::sleepUntilInput(Clock&, PitClocks deadline) {
  PitClocks until = deadline;
  if (!script_.empty() && script_.front().when >= PitClocks{0}) until = std::min(until, script_.front().when);
  clock_.waitUntil(until);
}

}  // namespace tarvik::test
