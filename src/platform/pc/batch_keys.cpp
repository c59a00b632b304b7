#include "platform/pc/batch_keys.h"

#include "platform/pc/break_signal.h"
#include "platform/pc/key_words.h"

namespace tarvik {
void BatchKeys::pump(KeySink& sink) {
  if (breakPending()) {
    clearBreakPending();
    sink.pushKey(0);
  }
  if (escape_due_) {
    escape_due_ = false;
    sink.pushKey(bios_key::kEsc);
  }
}

void BatchKeys::waitForInput(PitClocks) {
  // Only a wait for a key gets here (play loops poll without waiting).
  escape_due_ = true;
}

}  // namespace tarvik
