/*
 * Writes small scripts into a temporary directory, runs them through RunShell and judges the child
 * by the files it leaves there. The working directory, signal dispositions and signal mask belong
 * to the whole test process, so each test saves what it changes and puts it back. Otherwise later
 * tests in the same process would inherit it.
 */
#include "platform/pc/shell_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "support/scoped_variable.h"
#include "support/temp_directory.h"

namespace tarvik::test {
namespace {

TEST(ShellProcess, TheShellRunsInTheCurrentDirectoryAndAMissingOneIsReported) {
  TempDirectory directory;
  directory.write("shell.sh", "#!/bin/sh\npwd > where.txt\n");
  const std::string script = directory.path() + "/shell.sh";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  {
    const ScopedVariable shell("SHELL", script);
    EXPECT_EQ(UserShell(), script);
  }
  {
    const ScopedVariable shell("SHELL", "");
    EXPECT_EQ(UserShell(), "/bin/sh");
  }
  char* kept = getcwd(nullptr, 0);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(chdir(directory.path().c_str()), 0);
  EXPECT_TRUE(RunShell(script));
  EXPECT_FALSE(RunShell(directory.path() + "/no-such-shell"));
  // This file gets no chmod and has no #! line: it exists but cannot be executed, a different
  // failure from the missing path above.
  directory.write("not-a-program", "just text\n");
  EXPECT_FALSE(RunShell(directory.path() + "/not-a-program"));
  ASSERT_EQ(chdir(kept), 0);
  free(kept);
  // The script's pwd may print the directory with symbolic links resolved, so the expected path is
  // resolved too.
  char* real = realpath(directory.path().c_str(), nullptr);
  EXPECT_EQ(directory.read("where.txt"), std::string(real) + "\n");
  free(real);
}

// What the program ignores or blocks is its own affair: the shell and what
// it runs start clean, and the program has its own settings back after.
// The terminal's signals reach the waiting program too, and must not end it.
TEST(ShellProcess, TheShellStartsWithDefaultSignalsAndNoneBlocked) {
  TempDirectory directory;
  directory.write("shell.sh", "#!/bin/sh\ngrep -E '^Sig(Blk|Ign):' /proc/self/status > signals.txt\n"
                  "kill -INT $PPID\nkill -QUIT $PPID\n");
  const std::string script = directory.path() + "/shell.sh";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);

  // Ignored signals and the blocked mask survive fork and exec, so the child would show these
  // settings unless RunShell cleared them.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction kept_pipe {};
  struct sigaction kept_hangup {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &kept_pipe), 0);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &kept_hangup), 0);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t kept_mask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &kept_mask), 0);

  // The result is only checked after the settings are restored, because a failing ASSERT leaves
  // the test at once.
  const bool ran = RunShell(script);

  struct sigaction after_pipe {};
  struct sigaction after_interrupt {};
  sigaction(SIGPIPE, nullptr, &after_pipe);
  sigaction(SIGINT, nullptr, &after_interrupt);
  sigset_t after_mask;
  // One call both fetches the mask RunShell left and restores the saved one.
  pthread_sigmask(SIG_SETMASK, &kept_mask, &after_mask);
  sigaction(SIGPIPE, &kept_pipe, nullptr);
  sigaction(SIGHUP, &kept_hangup, nullptr);

  ASSERT_TRUE(ran);
  // The C library's own real-time signals (32 and 33) are its business.
  const std::string signals = directory.read("signals.txt");
  // Bit n-1 stands for signal n, so the mask keeps signals 1 to 31; SIGPIPE, 13, would show as
  // 0x1000. A missing field gives all ones, so the comparison with 0 fails instead of passing
  // unnoticed.
  const auto standard = [&](const char* field) {
    const std::size_t at = signals.find(field);
    if (at == std::string::npos) return ~0ULL;
    return std::stoull(signals.substr(at + std::string(field).size()), nullptr, 16) & 0x7FFFFFFFULL;
  };
  EXPECT_EQ(standard("SigBlk:\t"), 0U) << signals;
  EXPECT_EQ(standard("SigIgn:\t"), 0U) << signals;
  EXPECT_EQ(after_pipe.sa_handler, SIG_IGN);
  EXPECT_EQ(after_interrupt.sa_handler, SIG_DFL);
  EXPECT_EQ(sigismember(&after_mask, SIGUSR1), 1);
}

}  // namespace
}  // namespace tarvik::test
