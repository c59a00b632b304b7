#pragma once

#include <functional>
#include <string_view>

namespace tarvik {

// libsmf tells what it dislikes in a file (and its own warnings) through
// GLib's log, which prints to standard error: over the terminal's screen
// while Tarvik runs, and into a batch run's one line of failure. Every
// user of libsmf calls RouteSmfMessages() before it: from then on the
// messages go to the sink, by default appended to the audio log
// (DeviceAudio::audioLogPath), never to standard error.
void RouteSmfMessages();

// For tests: where the messages go instead; an empty sink restores the
// audio log.
void SetSmfMessageSink(std::function<void(std::string_view)> sink);

}  // namespace tarvik
