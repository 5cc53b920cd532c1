#include "checksum.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "disk.h"
#include "reader.h"
#include "source.h"

namespace engine {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
constexpr std::size_t kBuffer = 1024 * 1024;  // bytes per read of a pass

}  // namespace

std::string hexsum(std::uint64_t sum) {
  static const char hex[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, sum >>= 4) s[static_cast<std::size_t>(i)] = hex[sum & 15];
  return s;
}

RecordSum::RecordSum(const SumRules& rules, bool start)
    : rules_(rules),
      header_(start && rules.header),
      bom_(start ? 0 : -1),
      step_(rules.delimiter, rules.escape),
      state_(XXH3_createState()) {
  if (state_ == nullptr) throw std::bad_alloc();
}

RecordSum::~RecordSum() { XXH3_freeState(state_); }

void RecordSum::feed(const char* p, std::size_t n) {
  // A byte-order mark at the very start, matched across pieces: the bytes
  // of one that breaks off are text after all.
  while (bom_ >= 0 && n > 0) {
    if (static_cast<unsigned char>(*p) != kBom[bom_]) {
      const int matched = bom_;
      bom_ = -1;
      text(reinterpret_cast<const char*>(kBom), static_cast<std::size_t>(matched));
      break;
    }
    ++p;
    --n;
    if (++bom_ == 3) bom_ = -1;
  }
  if (n > 0) text(p, n);
}

void RecordSum::text(const char* p, std::size_t n) {
  if (rules_.rules == Rules::Own && !header_) {
    // The usual lines, whole in the piece, with nothing to look at but
    // their line ends: summed in a loop of their own.
    if (open_) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
      if (lf == nullptr) {
        more(p, n);
        return;
      }
      const std::size_t len = static_cast<std::size_t>(lf - p) + 1;
      end(p, len);
      p += len;
      n -= len;
    }
    const char* const stop = p + n;
    std::uint64_t sum = 0;
    long long records = 0;
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)))) != nullptr;) {
      const std::size_t m = static_cast<std::size_t>(lf - p);
      sum += XXH3_64bits(p, m - (m > 0 && lf[-1] == '\r'));
      ++records;
      p = lf + 1;
    }
    tally_.records += records;
    tally_.sum += sum;
    if (p != stop) more(p, static_cast<std::size_t>(stop - p));
    return;
  }
  while (n > 0) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    if (lf == nullptr) {
      if (rules_.rules == Rules::Standard) step_.skip(p, n);
      more(p, n);
      return;
    }
    const std::size_t len = static_cast<std::size_t>(lf - p) + 1;
    bool ends = true;
    if (rules_.rules == Rules::Standard) {
      step_.skip(p, len - 1);
      ends = !step_.quoted();  // a line feed inside quotes is the record's text
      step_('\n');
    }
    if (!ends) more(p, len);
    else if (open_) end(p, len);
    else record(p, len);
    p += len;
    n -= len;
  }
}

void RecordSum::record(const char* p, std::size_t n) {
  std::size_t m = n - 1;
  if (m > 0 && p[m - 1] == '\r') --m;
  add(XXH3_64bits(p, m), m);
}

void RecordSum::more(const char* p, std::size_t n) {
  if (n == 0) return;
  // A carriage return last may be the one before the line feed: held.
  const bool cr = p[n - 1] == '\r';
  hash(p, n - cr);
  heldcr_ = cr;
}

void RecordSum::hash(const char* p, std::size_t n) {
  if (!open_) {
    XXH3_64bits_reset(state_);
    open_ = true;
    heldcr_ = false;
    hashed_ = 0;
  }
  if (heldcr_) {  // text after all: bytes follow it
    XXH3_64bits_update(state_, "\r", 1);
    ++hashed_;
    heldcr_ = false;
  }
  XXH3_64bits_update(state_, p, n);
  hashed_ += n;
}

void RecordSum::end(const char* p, std::size_t n) {
  if (n > 1) {
    // A carriage return held before these bytes is text, and so is one
    // last among them but for the one right before the line feed.
    hash(p, n - 1 - (p[n - 2] == '\r'));
  }
  // else a carriage return held is the one before the line feed: dropped
  heldcr_ = false;
  open_ = false;
  add(XXH3_64bits_digest(state_), hashed_);
}

void RecordSum::add(std::uint64_t hash, std::size_t n) {
  // By the standard rules a blank line is no record, nor the header.
  if (n == 0 && rules_.rules == Rules::Standard) return;
  if (header_) {
    header_ = false;
    return;
  }
  ++tally_.records;
  tally_.sum += hash;
}

Tally RecordSum::finish() {
  if (bom_ > 0) {  // the text was the start of a byte-order mark only
    const int matched = bom_;
    bom_ = -1;
    text(reinterpret_cast<const char*>(kBom), static_cast<std::size_t>(matched));
  }
  if (open_) {
    // The last record, with no line feed: a carriage return last is its line end.
    open_ = false;
    heldcr_ = false;
    if (hashed_ > 0) add(XXH3_64bits_digest(state_), hashed_);
  }
  return tally_;
}

namespace {

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// Sums bytes [from, to) of the plain regular file `fd` (to kNoLimit: to
// its end) into `sum`; `size` its size at the start.  Returns an error
// number (kShorter for a file cut under the pass), -1 for a stop, or 0.
int sumrange(int fd, unsigned long long from, unsigned long long to, unsigned long long size, RecordSum& sum,
             const std::atomic<bool>* stop) {
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  unsigned long long at = from;
  while (at < to) {
    if (stopped(stop)) return -1;
    const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(kBuffer, to - at));
    const long got = input::readat(fd, buf.get(), want, at);
    if (got < 0) return failreason(got);
    if (got == 0) break;
    sum.feed(buf.get(), static_cast<std::size_t>(got));
    at += static_cast<unsigned long long>(got);
  }
  // The end of the file before the end of the range, or before its size
  // at the start: it was cut under the pass.
  if ((to != kNoLimit && at < to) || at < size || (to == kNoLimit && shrunk(fd, at))) return kShorter;
  return 0;
}

// The first line start at or after `at` in the plain regular file `fd`, of
// `size` bytes: `at` itself when a line feed stands before it, else past
// the next line feed; `size` when there is none.
unsigned long long linestart(int fd, unsigned long long at, unsigned long long size) {
  if (at == 0) return 0;
  char buf[64 * 1024];
  for (unsigned long long from = at - 1; from < size;) {
    const long got = input::readat(fd, buf, sizeof buf, from);
    if (got <= 0) return size;  // the part reading it meets the error
    if (const void* lf = std::memchr(buf, '\n', static_cast<std::size_t>(got)); lf != nullptr)
      return from + static_cast<unsigned long long>(static_cast<const char*>(lf) - buf) + 1;
    from += static_cast<unsigned long long>(got);
  }
  return size;
}

SumResult failed(Tally t, std::string why) {
  SumResult r;
  r.tally = t;
  r.error = std::move(why);
  return r;
}

// A plain regular file: read at offsets, in parts by the own rules.
SumResult sumregular(int fd, const SumRules& rules, int parts, const std::atomic<bool>* stop,
                     unsigned long long partbytes) {
  const unsigned long long size = filesize(fd);
  int n = 1;
  if (rules.rules == Rules::Own) {
    const int most = std::min(parts > 0 ? parts : usablecpus(), Split::kMaxParts);
    n = static_cast<int>(std::min<unsigned long long>(static_cast<unsigned long long>(most), size / std::max(partbytes, 1ull)));
    n = std::max(n, 1);
  }
  std::vector<unsigned long long> starts(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i < n; ++i)
    starts[static_cast<std::size_t>(i)] =
        std::max(starts[static_cast<std::size_t>(i) - 1], linestart(fd, size / n * static_cast<unsigned long long>(i), size));
  starts[static_cast<std::size_t>(n)] = kNoLimit;
  struct Piece {
    std::unique_ptr<RecordSum> sum;
    int error = 0;
  };
  std::vector<Piece> pieces(static_cast<std::size_t>(n));
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < n; ++i) {
      Piece& piece = pieces[static_cast<std::size_t>(i)];
      piece.sum = std::make_unique<RecordSum>(rules, i == 0);
      const unsigned long long from = starts[static_cast<std::size_t>(i)], to = starts[static_cast<std::size_t>(i) + 1];
      // The last part reads to the end and judges the file's size.
      auto run = [fd, from, to, size, stop, &piece] {
        piece.error = sumrange(fd, from, to, to == kNoLimit ? size : 0, *piece.sum, stop);
      };
      if (i + 1 < n) threads.emplace_back(run);
      else run();
    }
  }
  Tally total;
  for (Piece& piece : pieces) {
    total += piece.sum->finish();
    if (piece.error == -1) return failed(total, "stopped");
    if (piece.error != 0) return failed(total, readreason(piece.error));
  }
  SumResult r;
  r.tally = total;
  r.complete = true;
  return r;
}

}  // namespace

SumResult sumfd(int fd, const SumRules& rules, int parts, const std::atomic<bool>* stop, unsigned long long partbytes) {
  if (fd < 0) return failed({}, std::strerror(EBADF));
  const std::unique_ptr<input::Source> source = input::open(fd);
  if (source->kind() == input::Kind::Regular) return sumregular(fd, rules, parts, stop, partbytes);
  RecordSum sum(rules);
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  for (;;) {
    if (stopped(stop)) return failed(sum.finish(), "stopped");
    const long got = source->read(buf.get(), kBuffer);
    if (got < 0) return failed(sum.finish(), source->reason());
    if (got == 0) break;
    sum.feed(buf.get(), static_cast<std::size_t>(got));
  }
  SumResult r;
  r.tally = sum.finish();
  r.complete = true;
  return r;
}

SumResult sumpath(const std::string& path, const SumRules& rules, int parts) {
  if (path == "-") return sumfd(STDIN_FILENO, rules, parts);
  const int fd = input::openpath(path.c_str());
  if (fd < 0) return failed({}, std::strerror(-fd));
  SumResult r = sumfd(fd, rules, parts);
  ::close(fd);
  return r;
}

}  // namespace engine
