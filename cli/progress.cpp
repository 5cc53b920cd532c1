/*
 * Keeps one status line on a stream up to date from a background thread while other code goes on
 * working and printing. The thread wakes once per period and calls tick(), which reads the
 * counters of the oldest check under way, words them with text() and rewrites the line. One mutex
 * guards the list of checks, the two flags and the line itself, so whoever prints must take hold()
 * first and keep the lock until the printing is done.
 */
#include "progress.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

#include "wording.h"

namespace cli {

namespace {

// `n` bytes as the line shows them: "512 B", "1.5 KiB", "12.0 GiB".
std::string bytes(double n) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  int u = 0;
  while (n >= 1024 && u < 5) {
    n /= 1024;
    ++u;
  }
  char s[32];
  std::snprintf(s, sizeof s, u == 0 ? "%.0f %s" : "%.1f %s", n, kUnits[u]);
  return s;
}

// `seconds` as "0:41", "12:05" or "3:02:10".
std::string clock(double seconds) {
  const auto t = static_cast<long long>(seconds + 0.5);
  char s[32];
  if (t >= 3600) std::snprintf(s, sizeof s, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
  else std::snprintf(s, sizeof s, "%lld:%02lld", t / 60, t % 60);
  return s;
}

int terminalwidth(std::FILE* f) {
  winsize ws{};
  if (::ioctl(::fileno(f), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* err, int width, Clock clock)
    : err_(err), width_(width > 0 ? width : terminalwidth(err)), clock_(std::move(clock)), started_(clock_()) {}

ProgressLine::~ProgressLine() { stop(); }

void ProgressLine::start() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // A timeout gives false and so means a redraw is due; true comes only once stopping_ is set.
    // The lock is dropped around tick() because tick() takes the same non-recursive mutex itself.
    while (!wake_.wait_for(lock, kPeriod, [this] { return stopping_; })) {
      lock.unlock();
      tick();
      lock.lock();
    }
  });
}

void ProgressLine::stop() {
  {
    // Set under the mutex so that the thread cannot miss the change between its test and its
    // sleep. The mutex is released before join(), as the thread needs it to leave its wait.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(mutex_);
  clear();
}

void ProgressLine::begin(const engine::Checker& checker, const std::string& file) {
  const std::lock_guard lock(mutex_);
  watched_.push_back({&checker, file, clock_()});
}

// tick() reads checkers under this same mutex, so once this returns it no longer touches this one.
void ProgressLine::end(const engine::Checker& checker) {
  const std::lock_guard lock(mutex_);
  std::erase_if(watched_, [&](const Watched& w) { return w.checker == &checker; });
}

std::unique_lock<std::mutex> ProgressLine::hold() {
  std::unique_lock lock(mutex_);
  clear();
  return lock;
}

void ProgressLine::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
}

std::string ProgressLine::text(const std::string& file, unsigned long long read, unsigned long long size,
                               bool compressed, long long records, double seconds) {
  std::string line = shown(file) + ": " + bytes(static_cast<double>(read));
  if (size > 0) line += " of " + bytes(static_cast<double>(size)) + (compressed ? " compressed" : "");
  line += ", " + std::to_string(records) + (records == 1 ? " record" : " records");
  if (seconds > 0 && read > 0) {
    // With 1 MiB of 3 MiB read in 2 s the rate is 512.0 KiB/s and 0:04 is left. The test of size
    // against read below keeps the unsigned difference from wrapping.
    const double rate = static_cast<double>(read) / seconds;
    line += ", " + bytes(rate) + "/s";
    if (size > read) line += ", " + clock(static_cast<double>(size - read) / rate) + " left";
  }
  return line;
}

void ProgressLine::tick() {
  const std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (watched_.empty() || stopping_ || now - started_ < kQuiet) {
    clear();
    return;
  }
  const Watched& w = watched_.front();
  const engine::Progress& p = w.checker->progress();
  const double seconds = std::chrono::duration<double>(now - w.since).count();
  std::string line = text(w.file, p.bytes.load(std::memory_order_relaxed), p.size.load(std::memory_order_relaxed),
                          p.compressed.load(std::memory_order_relaxed), p.records.load(std::memory_order_relaxed),
                          seconds);
  // One column short of the width, as a line that fills it wraps on some
  // terminals; cut after a whole part where one fits.
  const auto most = static_cast<std::size_t>(std::max(width_ - 1, 1));
  // At width 20, "a.csv: 1.0 KiB, 10 records" is over 19 bytes and is cut at its comma to "a.csv:
  // 1.0 KiB".
  if (line.size() > most) {
    const std::size_t part = line.rfind(", ", most);
    line.resize(part != std::string::npos && part > 0 ? part : most);
  }
  std::fprintf(err_, "\r%s\033[K", line.c_str());
  std::fflush(err_);
  drawn_ = true;
}

}  // namespace cli
