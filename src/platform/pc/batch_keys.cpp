#include "platform/pc/batch_keys.h"

#include "platform/pc/break_signal.h"

namespace tarvik {
namespace {

constexpr std::uint16_t kEscKeyWord = 0x011B;

}  // namespace

void BatchKeys::pump(KeySink& sink) {
  if (breakPending()) {
    clearBreakPending();
    sink.pushKey(0);
  }
  if (escape_due_) {
    escape_due_ = false;
    sink.pushKey(kEscKeyWord);
  }
}

void BatchKeys::waitForInput(PitClocks) {
  // Only a wait for a key gets here (play loops poll without waiting).
  escape_due_ = true;
}

}  // namespace tarvik
