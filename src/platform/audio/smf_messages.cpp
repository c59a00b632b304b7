#include "platform/audio/smf_messages.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>

#include "platform/audio/audio_device.h"
#include "platform/unique_fd.h"

namespace tarvik {
namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> current;
  return current;
}

void appendToAudioLog(std::string_view line) {
  // Appended, never emptied: the device may be writing its own lines there.
  const UniqueFd fd(::open(DeviceAudio::audioLogPath().c_str(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd) return;
  const std::string text = std::string(line) + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), text.data(), text.size());
}

void onSmfMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  std::string line = domain != nullptr ? domain : "libsmf";
  line += (level & G_LOG_LEVEL_CRITICAL) != 0 ? "-CRITICAL: " : (level & G_LOG_LEVEL_WARNING) != 0 ? "-WARNING: " : ": ";
  line += message != nullptr ? message : "";
  const std::lock_guard<std::mutex> guard(sinkMutex());
  if (sink()) {
    sink()(line);
  } else {
    appendToAudioLog(line);
  }
}

}  // namespace

void RouteSmfMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    g_log_set_handler("libsmf", levels, onSmfMessage, nullptr);
  });
}

void SetSmfMessageSink(std::function<void(std::string_view)> new_sink) {
  const std::lock_guard<std::mutex> guard(sinkMutex());
  sink() = std::move(new_sink);
}

}  // namespace tarvik
