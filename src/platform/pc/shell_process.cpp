#include "platform/pc/shell_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/scope_guard.h"

extern char** environ;

namespace tarvik {
namespace {

// The signals the terminal sends the foreground process group.
constexpr std::array<int, 3> kTerminalSignals = {SIGINT, SIGQUIT, SIGTSTP};

}  // namespace

std::string UserShell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

bool RunShell(const std::string& shell) {
  // Ignored here while the shell runs; the shell itself gets them back at
  // their defaults through the spawn attributes, as it gets an empty mask.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  std::array<struct sigaction, kTerminalSignals.size()> kept{};
  for (std::size_t i = 0; i < kTerminalSignals.size(); ++i) sigaction(kTerminalSignals[i], &ignore, &kept[i]);
  const ScopeGuard restore([&] {
    for (std::size_t i = 0; i < kTerminalSignals.size(); ++i) sigaction(kTerminalSignals[i], &kept[i], nullptr);
  });

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  const ScopeGuard destroy([&] { posix_spawnattr_destroy(&attributes); });
  sigset_t defaults;
  sigfillset(&defaults);
  sigset_t none;
  sigemptyset(&none);
  if (posix_spawnattr_setsigdefault(&attributes, &defaults) != 0 ||
      posix_spawnattr_setsigmask(&attributes, &none) != 0 ||
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) != 0) {
    return false;
  }
  std::string name = shell;
  std::array<char*, 2> arguments = {name.data(), nullptr};
  pid_t child = 0;
  // A shell that cannot be executed is reported here, not by the child.
  if (posix_spawn(&child, shell.c_str(), nullptr, &attributes, arguments.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace tarvik
