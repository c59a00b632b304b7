/*
 * Plays a mono 16-bit stream through PulseAudio's asynchronous API, whose library is reached
 * through a lazily opened copy. A threaded main loop runs the callbacks: onWritable has the render
 * function fill what the server asks for, while the others note an event or signal the loop.
 * open() and retarget() send a request and sleep in waitUntil() until such a signal shows the
 * answer, a failure or the deadline. The loop's lock guards what both threads touch, and close()
 * detaches the callbacks before it stops the thread. Without TARVIK_HAVE_PULSE, stubs stand in.
 */
#include "platform/audio/pulse_stream.h"

#if TARVIK_HAVE_PULSE

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>


#include "platform/audio/lazy_library.h"

namespace tarvik {
namespace {

// Built at the first call and shared by the macros below and available().
LazyLibrary& pulseLibrary() {
  static LazyLibrary library("libpulse.so.0");
  return library;
}

}  // namespace
}  // namespace tarvik

// Every call into the library goes through its lazily opened copy.
#define pa_context_connect(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_connect, __VA_ARGS__)
// As macros they replace the names wherever they are called from here on, so they follow the
// PulseAudio headers, whose declarations they would otherwise garble. A function newly used below
// needs its entry here.
#define pa_context_disconnect(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_disconnect, __VA_ARGS__)
#define pa_context_get_server_info(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_get_server_info, __VA_ARGS__)
#define pa_context_errno(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_errno, __VA_ARGS__)
#define pa_context_get_state(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_get_state, __VA_ARGS__)
#define pa_context_new_with_proplist(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_new_with_proplist, __VA_ARGS__)
#define pa_context_rttime_new(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_rttime_new, __VA_ARGS__)
#define pa_context_set_state_callback(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_set_state_callback, __VA_ARGS__)
#define pa_context_unref(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_context_unref, __VA_ARGS__)
#define pa_operation_get_state(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_operation_get_state, __VA_ARGS__)
#define pa_operation_unref(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_operation_unref, __VA_ARGS__)
#define pa_proplist_free(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_proplist_free, __VA_ARGS__)
#define pa_proplist_new(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_proplist_new, __VA_ARGS__)
#define pa_proplist_sets(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_proplist_sets, __VA_ARGS__)
#define pa_rtclock_now(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_rtclock_now, __VA_ARGS__)
#define pa_stream_begin_write(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_begin_write, __VA_ARGS__)
#define pa_stream_connect_playback(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_connect_playback, __VA_ARGS__)
#define pa_stream_cork(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_cork, __VA_ARGS__)
#define pa_stream_flush(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_flush, __VA_ARGS__)
#define pa_stream_disconnect(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_disconnect, __VA_ARGS__)
#define pa_stream_get_buffer_attr(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_get_buffer_attr, __VA_ARGS__)
#define pa_stream_get_state(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_get_state, __VA_ARGS__)
#define pa_stream_new(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_new, __VA_ARGS__)
#define pa_stream_set_buffer_attr(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_set_buffer_attr, __VA_ARGS__)
#define pa_stream_set_state_callback(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_set_state_callback, __VA_ARGS__)
#define pa_stream_set_underflow_callback(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_set_underflow_callback, __VA_ARGS__)
#define pa_stream_set_write_callback(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_set_write_callback, __VA_ARGS__)
#define pa_stream_unref(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_unref, __VA_ARGS__)
#define pa_stream_write(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_stream_write, __VA_ARGS__)
#define pa_strerror(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_strerror, __VA_ARGS__)
#define pa_threaded_mainloop_free(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_free, __VA_ARGS__)
#define pa_threaded_mainloop_get_api(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_get_api, __VA_ARGS__)
#define pa_threaded_mainloop_lock(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_lock, __VA_ARGS__)
#define pa_threaded_mainloop_new(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_new, __VA_ARGS__)
#define pa_threaded_mainloop_signal(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_signal, __VA_ARGS__)
#define pa_threaded_mainloop_start(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_start, __VA_ARGS__)
#define pa_threaded_mainloop_stop(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_stop, __VA_ARGS__)
#define pa_threaded_mainloop_unlock(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_unlock, __VA_ARGS__)
#define pa_threaded_mainloop_wait(...) TARVIK_LAZY_CALL(pulseLibrary(), pa_threaded_mainloop_wait, __VA_ARGS__)

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarvik {
namespace {

// The server is asked for more whenever this share of the target has played.
constexpr int kRequestsPerTarget = 8;

}  // namespace

// The callbacks get this object's address, so it must stay put until close() has detached them.
// While loop is null, context and stream are null too; close() relies on that.
struct PulseStream::Impl {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  Render render = nullptr;
  void* userdata = nullptr;
  // In samples, which in mono are frames. Set by open() and retarget() on the caller's side, not
  // by a callback.
  int target_frames = 0;
  // Atomic because the loop's thread counts while underruns() reads without the lock.
  std::atomic<int> underruns{0};
  bool timed_out = false;  // the loop's; set by the deadline's timer
  // Where the server offers no buffer of its own to write into.
  std::array<std::int16_t, 2048> spare{};
  std::string server_name;  // as the server gives it

  static void onContextState(pa_context* /*context*/, void* data) {
    // The new state is not passed on: the waiter asks the context for it when it wakes. The 0
    // means that the loop does not wait for the waiter to take note.
    pa_threaded_mainloop_signal(static_cast<Impl*>(data)->loop, 0);
  }
  static void onStreamState(pa_stream* /*stream*/, void* data) {
    pa_threaded_mainloop_signal(static_cast<Impl*>(data)->loop, 0);
  }
  static void onUnderflow(pa_stream* /*stream*/, void* data) { static_cast<Impl*>(data)->underruns.fetch_add(1); }

  // The stream's thread, whenever `bytes` more fit in the server's target.
  static void onWritable(pa_stream* stream, std::size_t bytes, void* data) {
    // Runs with the loop's lock held, possibly before open() has returned, so the render function
    // and its userdata must be set before connecting. The render function must not call the
    // methods here that take the lock.
    auto* impl = static_cast<Impl*>(data);
    while (bytes >= sizeof(std::int16_t)) {
      void* buffer = nullptr;
      std::size_t size = bytes;
      // The size goes in as the wish and comes back as what the server's buffer holds, which may
      // differ from it.
      if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) {
        buffer = impl->spare.data();
        size = sizeof impl->spare;
      }
      // Never more than was asked for, and cut to whole samples. With 5001 bytes asked and the
      // spare array of 4096 in use, the first round renders 2048 samples, the second 452 (904 of
      // the 905 bytes left), and the last byte ends the loop.
      size = std::min(size, bytes) / sizeof(std::int16_t) * sizeof(std::int16_t);
      if (size == 0) break;
      impl->render(impl->userdata,
                   std::span<std::int16_t>(static_cast<std::int16_t*>(buffer), size / sizeof(std::int16_t)));
      // With no free function given, the library copies data from the spare array, so the array
      // can be used again in the next round.
      if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
      bytes -= size;
    }
  }

  // With the loop locked: until `ready` says yes (true), a failure or the
  // deadline (false). The server's answers signal the loop, and so does a
  // timer at the deadline.
  template <typename Ready>
  bool waitUntil(Ready ready, std::chrono::steady_clock::time_point deadline) {
    // The deadline is on the standard library's clock and the timer on PulseAudio's, so what
    // carries over is the time left. A deadline 3 ms past gives -3000, raised to 0 for a timer
    // that fires at once; cast to the unsigned type as it is, it would be a wait almost without
    // end.
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    timed_out = false;
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + static_cast<pa_usec_t>(std::max<std::int64_t>(left.count(), 0)), onDeadline, this);
    // `ready` answers 1 for yes, 0 for not yet and -1 for failed. It is asked before any waiting,
    // so what is already settled succeeds even past the deadline, and again after each wake-up
    // before timed_out counts. Without a timer nothing would bound the wait, so there is none.
    int answer = ready();
    while (answer == 0 && timer != nullptr && !timed_out) {
      // Gives up the lock while asleep, which lets the callbacks run, and has it back on return.
      pa_threaded_mainloop_wait(loop);
      answer = ready();
    }
    // Freed under the lock, so it cannot fire into a later wait. The call goes through the loop's
    // own function table and needs no macro above.
    if (timer != nullptr) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return answer > 0;
  }

  static void onDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*when*/, void* data) {
    auto* impl = static_cast<Impl*>(data);
    // A flag of its own, since a signal does not say what it was for.
    impl->timed_out = true;
    pa_threaded_mainloop_signal(impl->loop, 0);
  }

  // With the loop locked, from a new loop: connected to the server, the
  // stream ready and the render function called; otherwise the reason.
  std::string connect(int rate, int frames, std::chrono::steady_clock::time_point deadline) {
    // An early return leaves context and stream as far as they were made; open() then has close()
    // release them. An empty string means success, so each failure has to return some text.
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tarvik");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Tarvik", props);
    pa_proplist_free(props);
    if (context == nullptr) return "no PulseAudio context";
    // Set before connecting, so that no change of state goes by unseen.
    pa_context_set_state_callback(context, onContextState, this);
    // NOAUTOSPAWN: where no server runs, none is started, and the attempt fails.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return reason("no server");
    // The caller holds the lock, so the thread's callbacks hold off until the first wait.
    if (pa_threaded_mainloop_start(loop) < 0) return "the PulseAudio thread did not start";
    const auto context_ready = [this] {
      const pa_context_state_t state = pa_context_get_state(context);
      return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    };
    if (!waitUntil(context_ready, deadline)) return reason("the server did not answer");
    // The name is an extra: without an answer the stream is opened all the same. The time spent
    // still comes off the one deadline shared by the steps here.
    if (pa_operation* asked = pa_context_get_server_info(context, onServerInfo, this)) {
      const auto answered = [asked] {
        const pa_operation_state_t state = pa_operation_get_state(asked);
        return state == PA_OPERATION_DONE ? 1 : state == PA_OPERATION_RUNNING ? 0 : -1;
      };
      waitUntil(answered, deadline);
      // Gives back this side's reference; it does not cancel a question still open.
      pa_operation_unref(asked);
    }

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = static_cast<std::uint32_t>(rate);
    spec.channels = 1;
    stream = pa_stream_new(context, "PC speaker", &spec, nullptr);
    if (stream == nullptr) return reason("no stream");
    // All three callbacks are in place before the stream connects, as the first request for sound
    // can come while it is still being set up.
    pa_stream_set_state_callback(stream, onStreamState, this);
    pa_stream_set_write_callback(stream, onWritable, this);
    pa_stream_set_underflow_callback(stream, onUnderflow, this);
    const pa_buffer_attr attr = attributesFor(frames);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    const auto stream_ready = [this] {
      const pa_stream_state_t state = pa_stream_get_state(stream);
      return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
    };
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !waitUntil(stream_ready, deadline)) {
      return reason("the stream did not start");
    }
    // Not before the stream is ready: until then the server has not said what it made of the
    // request.
    takeSettledTarget(frames);
    return {};
  }

  // What the stream asks of the server: `frames` ahead of the sink, counting
  // the sink's own buffer in (ADJUST_LATENCY), refilled an eighth at a
  // time; playback starts once the first request is filled.
  static pa_buffer_attr attributesFor(int frames) {
    // Bytes, not frames. 960 frames are 1920 bytes, and an eighth of that, 240 bytes, is 120
    // frames: at 48000 a second, a request about every 2.5 ms.
    const auto bytes = static_cast<std::uint32_t>(frames) * sizeof(std::int16_t);
    pa_buffer_attr attr{};
    // All bits set leaves the choice to the server, here and in prebuf; fragsize matters for
    // recording alone.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytes;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = bytes / kRequestsPerTarget;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
  }

  // With the loop locked: the target the server settled on.
  void takeSettledTarget(int asked) {
    const pa_buffer_attr* settled = pa_stream_get_buffer_attr(stream);
    // Back from bytes to samples; without an answer to go by, the wish stands for it.
    target_frames = settled != nullptr ? static_cast<int>(settled->tlength / sizeof(std::int16_t)) : asked;
  }

  static void onServerInfo(pa_context* /*context*/, const pa_server_info* info, void* data) {
    auto* impl = static_cast<Impl*>(data);
    // The string belongs to the library and is good for the length of this callback, so it is
    // copied.
    if (info != nullptr && info->server_name != nullptr) impl->server_name = info->server_name;
    pa_threaded_mainloop_signal(impl->loop, 0);
  }

  // Carries no result: it wakes the waiter, which reads the operation's own state.
  static void onOperationDone(pa_stream* /*stream*/, int /*success*/, void* data) {
    pa_threaded_mainloop_signal(static_cast<Impl*>(data)->loop, 0);
  }

  // Adds the context's last error, if there is one; a plain timeout may leave none, and then the
  // text stands alone. It has to be called before close() lets go of the context.
  std::string reason(const char* what) const {
    const int code = context != nullptr ? pa_context_errno(context) : PA_ERR_UNKNOWN;
    return std::string(what) + (code != PA_OK ? std::string(": ") + pa_strerror(code) : std::string());
  }
};

PulseStream::PulseStream() : impl_(std::make_unique<Impl>()) {}

// The thread must be gone before Impl is freed.
PulseStream::~PulseStream() { close(); }

bool PulseStream::available() { return pulseLibrary().loaded(); }

// *error must not be null. The timeout covers the whole way, from reaching the server to a ready
// stream, not each step.
bool PulseStream::open(int rate, int frames, Render render, void* userdata, int timeout_ms, std::string* error) {
  close();
  Impl& impl = *impl_;
  impl.render = render;
  impl.userdata = userdata;
  // The count starts anew with each opening.
  impl.underruns.store(0);
  impl.loop = pa_threaded_mainloop_new();
  if (impl.loop == nullptr) {
    *error = "no PulseAudio thread loop";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pa_threaded_mainloop_lock(impl.loop);
  const std::string why = impl.connect(rate, frames, deadline);
  // Unlocked on success and failure alike: the thread needs the lock to run, and close() takes it
  // itself.
  pa_threaded_mainloop_unlock(impl.loop);
  if (why.empty()) return true;
  *error = why;
  close();
  return false;
}

// The stream plays on meanwhile, since the wait leaves the lock to the loop's thread. On failure
// target_frames keeps its old value.
bool PulseStream::retarget(int frames, int timeout_ms, std::string* error) {
  Impl& impl = *impl_;
  if (impl.stream == nullptr) {
    *error = "no stream";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pa_threaded_mainloop_lock(impl.loop);
  const pa_buffer_attr attr = Impl::attributesFor(frames);
  pa_operation* operation = pa_stream_set_buffer_attr(impl.stream, &attr, Impl::onOperationDone, &impl);
  const auto answered = [operation] {
    const pa_operation_state_t state = pa_operation_get_state(operation);
    return state == PA_OPERATION_DONE ? 1 : state == PA_OPERATION_RUNNING ? 0 : -1;
  };
  // The null check comes first because the test reads the operation; a null one means the request
  // could not be sent.
  const bool settled = operation != nullptr && impl.waitUntil(answered, deadline);
  if (operation != nullptr) pa_operation_unref(operation);
  if (settled) {
    // The server's answer to a new target does not carry the part it keeps
    // (PulseAudio 16 sends back less than the prebuffer it then asks for):
    // the total asked for stands for it.
    impl.target_frames = frames;
  } else {
    *error = impl.reason("the server did not take the new latency");
  }
  pa_threaded_mainloop_unlock(impl.loop);
  return settled;
}

void PulseStream::cork(bool corked) {
  Impl& impl = *impl_;
  // Nothing to pause while closed.
  if (impl.stream == nullptr) return;
  pa_threaded_mainloop_lock(impl.loop);
  // The silence it holds would play first once uncorked, and put the next
  // tone that much later than the first one after opening: dropped just
  // before, the server asks for its whole target again, and the first
  // render is a fresh start's. (Dropped at the cork, it would be asked for
  // and filled at once while corked.) Neither is waited for: the server
  // takes them in order.
  if (!corked) {
    if (pa_operation* operation = pa_stream_flush(impl.stream, nullptr, nullptr)) pa_operation_unref(operation);
  }
  // A null operation, here as for the flush, means the request was not sent; it is passed over and
  // the caller is not told.
  if (pa_operation* operation = pa_stream_cork(impl.stream, corked ? 1 : 0, nullptr, nullptr)) {
    pa_operation_unref(operation);
  }
  pa_threaded_mainloop_unlock(impl.loop);
}

// Goes in the reverse order of building: stream, context, thread, loop. It must not be called from
// a callback, as the thread cannot wait for its own end.
void PulseStream::close() {
  Impl& impl = *impl_;
  // No loop means nothing else exists either, so closing twice, or before opening, does nothing.
  if (impl.loop == nullptr) return;
  pa_threaded_mainloop_lock(impl.loop);
  if (impl.stream != nullptr) {
    // Disconnecting changes states, which would otherwise call back into an object being taken
    // apart. Taking the lock has already waited out a render under way.
    pa_stream_set_write_callback(impl.stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(impl.stream, nullptr, nullptr);
    pa_stream_set_state_callback(impl.stream, nullptr, nullptr);
    pa_stream_disconnect(impl.stream);
    pa_stream_unref(impl.stream);
    impl.stream = nullptr;
  }
  if (impl.context != nullptr) {
    pa_context_set_state_callback(impl.context, nullptr, nullptr);
    pa_context_disconnect(impl.context);
    pa_context_unref(impl.context);
    impl.context = nullptr;
  }
  // Has to come before the stop, which waits for the thread; the thread could not finish while the
  // lock is held here.
  pa_threaded_mainloop_unlock(impl.loop);
  pa_threaded_mainloop_stop(impl.loop);
  pa_threaded_mainloop_free(impl.loop);
  impl.loop = nullptr;
}

// The server's figure after open(), the one asked for after retarget().
int PulseStream::targetFrames() const { return impl_->target_frames; }

const std::string& PulseStream::serverName() const { return impl_->server_name; }

int PulseStream::underruns() const { return impl_->underruns.load(); }

}  // namespace tarvik

#else

namespace tarvik {

// Complete, if empty, as the unique_ptr needs it to be for its destructor.
struct PulseStream::Impl {};

// No Impl is made, so the stubs below answer without looking at impl_.
PulseStream::PulseStream() = default;
PulseStream::~PulseStream() = default;
bool PulseStream::available() { return false; }
bool PulseStream::open(int, int, Render, void*, int, std::string* error) {
  *error = "this build has no PulseAudio";
  return false;
}
bool PulseStream::retarget(int, int, std::string* error) {
  *error = "this build has no PulseAudio";
  return false;
}
void PulseStream::cork(bool) {}
void PulseStream::close() {}
int PulseStream::targetFrames() const { return 0; }
const std::string& PulseStream::serverName() const {
  // Returned by reference, so it has to outlive the call.
  static const std::string none;
  return none;
}
int PulseStream::underruns() const { return 0; }

}  // namespace tarvik

#endif
