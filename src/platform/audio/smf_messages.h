#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

// libsmf reports its troubles through GLib's log ("libsmf-CRITICAL **:
// ..."), which would reach the user's terminal or tear the screen. From
// this call on, every message of the library's goes to the log that
// `log_path` names when the first message comes (so a run without one
// makes no log) instead: appended, a line each, never through a link or
// to a FIFO, whoever uses the library. The caller tells the user in words
// of its own. Called again, the messages go to the new log.
void sendSmfMessagesToLog(std::function<std::string()> log_path);

// Called by every user of libsmf before it: the messages stay off standard
// error even where nobody chose a log (then they go to the audio log).
void routeSmfMessages();

// For tests: where the messages go instead of the log; an empty sink
// restores the log.
void setSmfMessageSink(std::function<void(std::string_view)> sink);

// The last message the library logged since the last call, for a caller
// that wants to know why a read failed; empty when there was none.
std::string takeLastSmfMessage();

}  // namespace tarvik
