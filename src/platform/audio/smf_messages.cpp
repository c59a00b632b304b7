/*
 * Catches what libsmf logs through GLib and appends it to a log file, or hands it to a sink while
 * one is set. The GLib handler and the public functions share one process-wide state under its
 * mutex. The log's path is asked for when a message first needs it, then kept until
 * sendSmfMessagesToLog clears it.
 */
#include "platform/audio/smf_messages.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "platform/audio/audio_device.h"
#include "platform/unique_fd.h"

namespace tarvik {
namespace {

// The library's messages may come from any thread that reads or writes a
// MIDI file.
struct SmfLog {
  std::mutex mutex;
  std::function<std::string()> log_path;
  std::function<void(std::string_view)> sink;
  std::string path;
  std::string last;
  bool installed = false;
};

SmfLog& smfLog() {
  static SmfLog log;
  return log;
}

const char* levelName(GLogLevelFlags level) {
  // The level is a set of bits that may carry flags too, so each is tested by mask, gravest first.
  if ((level & G_LOG_LEVEL_ERROR) != 0) return "error";
  if ((level & G_LOG_LEVEL_CRITICAL) != 0) return "critical";
  if ((level & G_LOG_LEVEL_WARNING) != 0) return "warning";
  return "message";
}

void appendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  // O_NONBLOCK keeps a FIFO without a reader from blocking the open; the checks below look at the
  // opened descriptor, so the name cannot change in between.
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat st{};
  // Only a file of our own, as for every log.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
}

void logSmfMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  SmfLog& log = smfLog();
  const std::lock_guard<std::mutex> guard(log.mutex);
  log.last = message != nullptr ? message : "";
  const std::string line = std::string(domain != nullptr ? domain : "libsmf") + " " + levelName(level) + ": " + log.last;
  if (log.sink) {
    // Runs with the mutex held, which is not recursive: a sink that calls back into these
    // functions, or logs as libsmf, would deadlock.
    log.sink(line);
    return;
  }
  if (log.path.empty() && log.log_path) log.path = log.log_path();
  appendLine(log.path, line + "\n");
}

// With the log's mutex held.
void install(SmfLog& log) {
  if (log.installed) return;
  log.installed = true;
  // The library's own domain; its fatal flags are left as they are.
  g_log_set_handler("libsmf", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION), &logSmfMessage,
                    nullptr);
}

}  // namespace

void sendSmfMessagesToLog(std::function<std::string()> log_path) {
  SmfLog& log = smfLog();
  const std::lock_guard<std::mutex> guard(log.mutex);
  log.log_path = std::move(log_path);
  log.path.clear();
  install(log);
}

void routeSmfMessages() {
  SmfLog& log = smfLog();
  const std::lock_guard<std::mutex> guard(log.mutex);
  // Fills in a default only, so a log chosen earlier stays.
  if (!log.log_path) log.log_path = &DeviceAudio::audioLogPath;
  install(log);
}

void setSmfMessageSink(std::function<void(std::string_view)> sink) {
  SmfLog& log = smfLog();
  const std::lock_guard<std::mutex> guard(log.mutex);
  log.sink = std::move(sink);
}

std::string takeLastSmfMessage() {
  SmfLog& log = smfLog();
  const std::lock_guard<std::mutex> guard(log.mutex);
  return std::exchange(log.last, {});
}

}  // namespace tarvik
