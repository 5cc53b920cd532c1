// The progress line of quernlow-check: one line on standard error, kept up
// to date a few times a second while files are checked, from the progress
// that each file's Checker publishes (engine::Progress); nothing is fed to
// it per record.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker.h"

namespace cli {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kPeriod{250};  // between two drawings
  static constexpr std::chrono::seconds kQuiet{1};         // nothing drawn before the command has run this long

  // Draws on `err`, `width` columns wide (0: as wide as the terminal that
  // `err` is, or 80), the time read from `clock`; the command's start is
  // the time of construction.  No thread runs yet.
  explicit ProgressLine(std::FILE* err, int width = 0, Clock clock = std::chrono::steady_clock::now);
  // stop().
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Starts the thread that calls tick() every kPeriod; stop() stops it,
  // waits for it and clears the line.  Each once; stop() without start()
  // only clears.
  void start();
  void stop();

  // A check of `file` begins, or has ended, on `checker`, which publishes
  // its progress.  Of the checks under way, the one begun first is shown.
  void begin(const engine::Checker& checker, const std::string& file);
  void end(const engine::Checker& checker);

  // Taken around anything printed on standard output or error: clears the
  // line, and keeps tick() from drawing it again until released.
  std::unique_lock<std::mutex> hold();

  // Draws the line once, when the command has run for kQuiet and a check is
  // under way: "FILE: 1.2 GiB of 4.0 GiB, 12345678 records, 85 MiB/s, 0:41
  // left" (of a size known at the start; "of 4.0 GiB compressed" when the
  // bytes are compressed data's; no size and no time left for a stream),
  // cut to the width after its last part that fits (or within the file's
  // name).  Else clears the line, if drawn.
  void tick();

  // The text of the line for a check of `file` that has read `bytes` of
  // `size` (0: unknown) bytes, compressed or not, and `records` records in
  // `seconds`; uncut.
  static std::string text(const std::string& file, unsigned long long bytes, unsigned long long size,
                          bool compressed, long long records, double seconds);

 private:
  struct Watched {
    const engine::Checker* checker;
    std::string file;
    std::chrono::steady_clock::time_point since;
  };
  void clear();  // with mutex_ held

  std::FILE* err_;
  int width_;
  Clock clock_;
  const std::chrono::steady_clock::time_point started_;
  std::mutex mutex_;              // guards what follows, and the line on err_
  std::vector<Watched> watched_;  // the checks under way, in the order begun
  bool drawn_ = false;            // the line stands on err_
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread thread_;            // joinable from start() to stop()
};

}  // namespace cli
