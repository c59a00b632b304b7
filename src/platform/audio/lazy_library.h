#pragma once

#include <dlfcn.h>

#include <mutex>

namespace tarvik {

// A shared library opened the first time it is asked for, not at start-up:
// a sound server's client library pulls in a few dozen more (D-Bus, X11,
// systemd's), which a program that only prints its version, renders to a
// file, or plays on another server never needs. Opened once, it stays for
// the life of the process.
class LazyLibrary {
 public:
  explicit LazyLibrary(const char* soname) : soname_(soname) {}

  // Whether the library is there; the first call opens it.
  bool loaded() {
    std::call_once(once_, [this] { handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL); });
    return handle_ != nullptr;
  }
  // One of its functions; only once loaded() said yes.
  template <typename Function>
  Function function(const char* name) {
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  const char* const soname_;
  std::once_flag once_;
  void* handle_ = nullptr;
};

// Inside a file that calls a lazily opened library: the call `name(...)`
// goes through the function the library gives, looked up once. The macro is
// defined after the library's header, so its declarations stand as they are.
#define TARVIK_LAZY_CALL(library, name, ...)                                       \
  ([]() {                                                                          \
    static const auto function = (library).function<decltype(&::name)>(#name);     \
    return function;                                                               \
  }())(__VA_ARGS__)

}  // namespace tarvik
