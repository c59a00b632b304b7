#pragma once

// A pseudo-terminal whose other end counts what arrives: the benchmarks
// measure what the terminal display sends.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/screen_image.h"

namespace tarvik {

class CountingPty {
 public:
  CountingPty() {
    winsize size{};
    size.ws_col = ScreenImage::kColumns;
    size.ws_row = ScreenImage::kRows;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::perror("openpty");
    reader_ = std::thread([this] { drain(); });
  }
  ~CountingPty() {
    stop_ = true;
    reader_.join();
    ::close(master_);
    ::close(slave_);
  }
  int slave() const { return slave_; }
  // Bytes received so far, once the sender has been quiet for a moment.
  long long settledBytes() {
    long long before = -1;
    while (before != bytes_.load()) {
      before = bytes_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return before;
  }

 private:
  void drain() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) bytes_ += n;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<long long> bytes_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace tarvik
