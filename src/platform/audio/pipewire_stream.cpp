/*
 * Plays a mono 16-bit stream through PipeWire, whose library is reached through a lazily opened
 * copy. open() builds a thread loop with a stream on it, connects, and waits under the loop's lock
 * until onStateChanged reports the stream running or failed; onProcess passes the server's buffers
 * to the render function on the real-time thread. The callbacks reach the shared Impl through a
 * raw pointer, so close() stops the loop's thread before it takes anything apart, and open()
 * starts by closing what was there. Without TARVIK_HAVE_PIPEWIRE, stubs answer that there is no
 * stream.
 */
#include "platform/audio/pipewire_stream.h"

#if TARVIK_HAVE_PIPEWIRE

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>


#include "platform/audio/lazy_library.h"

namespace tarvik {
namespace {

// The one handle behind the macros below and available(). A function-local static, it is built at
// the first call, whichever thread makes it.
LazyLibrary& pipewireLibrary() {
  static LazyLibrary library("libpipewire-0.3.so.0");
  return library;
}

}  // namespace
}  // namespace tarvik

// Every call into the library goes through its lazily opened copy.
#define pw_deinit(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_deinit, __VA_ARGS__)
// These must stand after the PipeWire header: before it, they would rewrite its declarations. A
// library function newly called below needs its own entry, or the call would go past the lazy
// copy.
#define pw_init(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_init, __VA_ARGS__)
#define pw_properties_new(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_properties_new, __VA_ARGS__)
#define pw_properties_setf(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_properties_setf, __VA_ARGS__)
#define pw_stream_connect(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_connect, __VA_ARGS__)
#define pw_stream_dequeue_buffer(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_dequeue_buffer, __VA_ARGS__)
#define pw_stream_destroy(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_destroy, __VA_ARGS__)
#define pw_stream_new_simple(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_new_simple, __VA_ARGS__)
#define pw_stream_queue_buffer(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_queue_buffer, __VA_ARGS__)
#define pw_stream_update_properties(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_stream_update_properties, __VA_ARGS__)
#define pw_thread_loop_destroy(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_destroy, __VA_ARGS__)
#define pw_thread_loop_get_loop(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_get_loop, __VA_ARGS__)
#define pw_thread_loop_get_time(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_get_time, __VA_ARGS__)
#define pw_thread_loop_lock(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_lock, __VA_ARGS__)
#define pw_thread_loop_new(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_new, __VA_ARGS__)
#define pw_thread_loop_signal(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_signal, __VA_ARGS__)
#define pw_thread_loop_start(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_start, __VA_ARGS__)
#define pw_thread_loop_stop(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_stop, __VA_ARGS__)
#define pw_thread_loop_timed_wait_full(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_timed_wait_full, __VA_ARGS__)
#define pw_thread_loop_unlock(...) TARVIK_LAZY_CALL(pipewireLibrary(), pw_thread_loop_unlock, __VA_ARGS__)

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarvik {

// Its address is the callbacks' data, so it has to outlive the stream.
struct PipeWireStream::Impl {
  pw_thread_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  Render render = nullptr;
  void* userdata = nullptr;
  // Kept for retarget(), which states the new cycle as a fraction of it.
  int rate = 0;
  // While the thread runs, this is written and read with the loop's lock held.
  pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
  std::string error;
  // Whether a pw_init still waits for its pw_deinit; it keeps the two paired when open() gives up
  // halfway.
  bool initialised = false;

  static void onStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* error) {
    auto* impl = static_cast<Impl*>(data);
    impl->state = state;
    // A later change that brings no text leaves the earlier reason standing; open() clears it for
    // a new attempt.
    if (error != nullptr) impl->error = error;
    // Wakes open(), which looks at the state again; the new state has to be stored before this.
    pw_thread_loop_signal(impl->loop, false);
  }

  // PipeWire's real-time thread, once a cycle.
  static void onProcess(void* data) {
    auto* impl = static_cast<Impl*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(impl->stream);
    // No buffer is free this cycle, so nothing is rendered and the render function's position does
    // not move.
    if (buffer == nullptr) return;
    spa_data& out = buffer->buffer->datas[0];
    if (out.data != nullptr) {
      // The buffer's room is the limit, and a request of 0 means the server named no amount. With
      // maxsize 8192 and 256 requested, 4096 samples would fit, 256 are rendered and the chunk's
      // size becomes 512 bytes. In mono a frame is one sample, so the two counts compare directly.
      std::uint64_t samples = out.maxsize / sizeof(std::int16_t);
      if (buffer->requested != 0) samples = std::min(samples, buffer->requested);
      impl->render(impl->userdata, std::span<std::int16_t>(static_cast<std::int16_t*>(out.data), samples));
      out.chunk->offset = 0;
      out.chunk->stride = sizeof(std::int16_t);
      out.chunk->size = static_cast<std::uint32_t>(samples * sizeof(std::int16_t));
    }
    // A dequeued buffer goes back even when it had no memory to fill, or the stream would run out
    // of them.
    pw_stream_queue_buffer(impl->stream, buffer);
  }

  // The stream keeps a pointer to this table, hence static storage. Filled by field name, it
  // leaves the callbacks not wanted here null.
  static constexpr pw_stream_events kEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.process = onProcess;
    return events;
  }();
};

PipeWireStream::PipeWireStream() : impl_(std::make_unique<Impl>()) {}

PipeWireStream::~PipeWireStream() { close(); }

bool PipeWireStream::available() { return pipewireLibrary().loaded(); }

// The order matters: callbacks' data first, then loop, stream and connection. Each failure writes
// *error, which must not be null, and goes through close(), which copes with a half-built Impl.
bool PipeWireStream::open(int rate, int frames, Render render, void* userdata, int timeout_ms, std::string* error) {
  close();
  pw_init(nullptr, nullptr);
  impl_->initialised = true;
  impl_->render = render;
  impl_->userdata = userdata;
  impl_->rate = rate;
  impl_->state = PW_STREAM_STATE_UNCONNECTED;
  impl_->error.clear();
  impl_->loop = pw_thread_loop_new("tarvik-sound", nullptr);
  if (impl_->loop == nullptr) {
    *error = "no PipeWire thread loop";
    close();
    return false;
  }
  // The stream takes over these properties, so they are not freed here, even if it cannot be made.
  pw_properties* props =
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
                        PW_KEY_APP_NAME, "Tarvik", PW_KEY_MEDIA_NAME, "PC speaker", nullptr);
  // The cycle asked for, as a fraction of a second: 240 frames at 48000 give "240/48000", 5 ms.
  pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", frames, rate);
  impl_->stream =
      pw_stream_new_simple(pw_thread_loop_get_loop(impl_->loop), "PC speaker", props, &Impl::kEvents, impl_.get());
  if (impl_->stream == nullptr) {
    *error = "no PipeWire stream";
    close();
    return false;
  }

  // The format pod is built inside this array and params points into it, so it must stay in scope
  // until the connect call below.
  std::uint8_t pod_memory[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod_memory, sizeof pod_memory);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = static_cast<std::uint32_t>(rate);
  info.channels = 1;
  info.position[0] = SPA_AUDIO_CHANNEL_MONO;
  const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};

  pw_thread_loop_lock(impl_->loop);
  // Started with the lock held, the new thread cannot deliver a state change before the wait below
  // lets go of the lock.
  if (pw_thread_loop_start(impl_->loop) != 0) {
    // Stopping the loop waits for its thread, which needs the lock to finish; close() is therefore
    // called unlocked.
    pw_thread_loop_unlock(impl_->loop);
    *error = "the PipeWire thread did not start";
    close();
    return false;
  }
  const auto flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  int status = pw_stream_connect(impl_->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1);
  // Playing once the session manager has linked the stream to a sink.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // A wake-up alone proves nothing: passing states such as connecting signal too, so the state is
  // checked each time round, against one deadline for the whole wait.
  while (status >= 0 && impl_->state != PW_STREAM_STATE_STREAMING && impl_->state != PW_STREAM_STATE_ERROR) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    timespec until{};
    pw_thread_loop_get_time(impl_->loop, &until, left.count());
    // The wait gives up the lock while it sleeps and holds it again on return; a nonzero result is
    // the timeout.
    if (pw_thread_loop_timed_wait_full(impl_->loop, &until) != 0) break;
  }
  const bool playing = status >= 0 && impl_->state == PW_STREAM_STATE_STREAMING;
  // The reason is put together before unlocking, as the loop's thread may write the error text. A
  // refused connect comes first, then the server's own words, then the state the stream got stuck
  // in.
  if (!playing) {
    if (status < 0) {
      *error = std::string("the stream did not connect: ") + spa_strerror(status);
    } else if (!impl_->error.empty()) {
      *error = impl_->error;
    } else {
      *error = impl_->state == PW_STREAM_STATE_PAUSED ? "no sink took the stream in time"
                                                      : "the server did not answer in time";
    }
  }
  pw_thread_loop_unlock(impl_->loop);
  if (!playing) close();
  return playing;
}

bool PipeWireStream::retarget(int frames, std::string* error) {
  if (impl_->stream == nullptr) {
    *error = "no stream";
    return false;
  }
  char latency[32];
  // Two ints of at most 11 characters, the slash and the terminator need 24 bytes.
  std::snprintf(latency, sizeof latency, "%d/%d", frames, impl_->rate);
  const spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency);
  const spa_dict dict = SPA_DICT_INIT(&item, 1);
  pw_thread_loop_lock(impl_->loop);
  const int status = pw_stream_update_properties(impl_->stream, &dict);
  pw_thread_loop_unlock(impl_->loop);
  // Success is the number of properties changed, so any result from 0 up counts.
  if (status < 0) *error = std::string("the server did not take the new cycle: ") + spa_strerror(status);
  return status >= 0;
}

// Can be called at any stage and again: each part is checked and then cleared. The lock must not
// be held.
void PipeWireStream::close() {
  if (impl_->loop != nullptr) pw_thread_loop_stop(impl_->loop);
  if (impl_->stream != nullptr) {
    // The stream goes before its loop: it was made on it, and a state change reported during the
    // destruction still signals the loop.
    pw_stream_destroy(impl_->stream);
    impl_->stream = nullptr;
  }
  if (impl_->loop != nullptr) {
    pw_thread_loop_destroy(impl_->loop);
    impl_->loop = nullptr;
  }
  if (impl_->initialised) {
    pw_deinit();
    impl_->initialised = false;
  }
}

}  // namespace tarvik

#else

namespace tarvik {

// Empty but complete, so that the unique_ptr in the header can be destroyed.
struct PipeWireStream::Impl {};

// impl_ stays null in this build, so none of the stubs may touch it.
PipeWireStream::PipeWireStream() = default;
PipeWireStream::~PipeWireStream() = default;
bool PipeWireStream::available() { return false; }
bool PipeWireStream::open(int, int, Render, void*, int, std::string* error) {
  *error = "this build has no PipeWire";
  return false;
}
bool PipeWireStream::retarget(int, std::string* error) {
  *error = "this build has no PipeWire";
  return false;
}
void PipeWireStream::close() {}

}  // namespace tarvik

#endif
