#include "source.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <sched.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "decoder.h"
#include "pipeline.h"

namespace input {

const char* kindname(Kind kind) {
  switch (kind) {
    case Kind::Regular:
    case Kind::Stream: return "plain text";
    case Kind::Gzip: return "gzip";
    case Kind::Zstd: return "zstd";
    case Kind::Xz: return "xz";
    case Kind::Bzip2: return "bzip2";
  }
  return "?";
}

const char* formats() { return "gzip, zstd, xz, bzip2"; }

long readat(int fd, void* into, std::size_t n, unsigned long long offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -errno;
  }
}

long readon(int fd, void* into, std::size_t n, unsigned long long) {
  for (;;) {
    const ssize_t got = ::read(fd, into, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -errno;
  }
}

long readwaking(int fd, void* into, std::size_t n, int wake) {
  if (wake < 0) return readon(fd, into, n, 0);
  for (;;) {
    pollfd p[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (p[0].revents != 0) return -ECANCELED;
    if (p[1].revents == 0) continue;
    // Readable, at its end, failed or no descriptor: read(2) tells which.
    // A descriptor set not to block may have nothing after all: wait again.
    const long got = readon(fd, into, n, 0);
    if (got != -EAGAIN) return got;
  }
}

RawRead wakingread(int wake) {
  return [wake](int fd, void* into, std::size_t n, unsigned long long) { return readwaking(fd, into, n, wake); };
}

int openpath(const char* path) {
  if (path == nullptr || *path == '\0') return -ENOENT;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) err = EINVAL;
  if (err == 0) return fd;
  ::close(fd);
  return -err;
}

namespace {

// The most bytes that tell a format: bzip2's "BZh", a level and a magic of six.
constexpr std::size_t kSniff = 10;

Kind sniff(std::string_view b, Kind plain) {
  const auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  using namespace std::string_view_literals;
  if (starts("\x1f\x8b"sv)) return Kind::Gzip;
  if (starts("\x28\xb5\x2f\xfd"sv)) return Kind::Zstd;
  // A skippable frame: magic 0x184D2A50..5F, little-endian.
  if (b.size() >= 4 && (b[0] & 0xF0) == 0x50 && b.substr(1, 3) == "\x2a\x4d\x18"sv) return Kind::Zstd;
  if (starts("\xfd\x37\x7a\x58\x5a\x00"sv)) return Kind::Xz;
  if (b.size() >= kSniff && starts("BZh") && b[3] >= '1' && b[3] <= '9' &&
      (b.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv || b.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv))
    return Kind::Bzip2;
  return plain;
}

// Plain text: the raw bytes as they are, the first ones from `head` for a stream.
class PlainSource final : public Source {
 public:
  // `ended`: the stream ended after `head`, which is then all there is.
  PlainSource(Kind kind, unsigned long long size, int fd, RawRead read, RawRead fallback, std::string head,
              long failure, bool ended)
      : Source(kind, size),
        fd_(fd),
        fallback_(std::move(fallback)),
        read_(std::move(read)),
        head_(std::move(head)),
        ended_(ended),
        failure_(failure) {
    if (failure_ < 0) reason_ = std::strerror(static_cast<int>(-failure_));
  }

  long read(void* into, std::size_t n) override {
    if (failure_ < 0) return failure_;
    long got;
    if (at_ < head_.size()) {
      got = static_cast<long>(std::min(n, head_.size() - at_));
      std::memcpy(into, head_.data() + at_, static_cast<std::size_t>(got));
      at_ += static_cast<std::size_t>(got);
    } else if (ended_) {
      return 0;  // a terminal's end of input, seen once by open()
    } else {
      try {
        got = read_(fd_, into, n, consumed_.load(std::memory_order_relaxed));
        if (got < 0) reason_ = std::strerror(static_cast<int>(-got));
      } catch (const std::exception& e) {
        reason_ = e.what();
        got = -EIO;
      }
      if (got < 0) return failure_ = got;
    }
    consumed_.fetch_add(static_cast<unsigned long long>(got), std::memory_order_relaxed);
    return got;
  }
  unsigned long long rawconsumed() const override { return consumed_.load(std::memory_order_relaxed); }
  void setread(RawRead read) override { read_ = read ? std::move(read) : fallback_; }

 private:
  const int fd_;
  const RawRead fallback_;  // the default for the kind of descriptor
  RawRead read_;
  const std::string head_;  // a stream's first bytes, read by open()
  const bool ended_;        // the stream ended after them
  std::size_t at_ = 0;      // of them, handed out
  long failure_;            // < 0 once reading has failed
  std::atomic<unsigned long long> consumed_{0};
};

// One call of the decoder into out[0, n), as Source::read answers: a throw
// is a failure whose reason is its text (any other throw: "the raw read
// failed"), and `why` the reason of any failure.
long decodeinto(Decoder& dec, char* out, std::size_t n, std::string& why) {
  long got;
  try {
    got = dec.decode(out, n);
    if (got < 0) why = dec.reason();
  } catch (const std::bad_alloc&) {
    why = "out of memory while decoding";
    got = -ENOMEM;
  } catch (const std::exception& e) {
    why = e.what();
    got = -EIO;
  } catch (...) {
    // On a decoding thread nothing may leave: it would end the program.
    why = "the raw read failed";
    got = -EIO;
  }
  return got;
}

// Compressed text decoded in the reader's own calls.
class InlineSource final : public Source {
 public:
  InlineSource(Kind kind, unsigned long long size, std::unique_ptr<Decoder> dec)
      : Source(kind, size), dec_(std::move(dec)) {}

  long read(void* into, std::size_t n) override {
    if (status_ <= 0) return status_;
    const long got = decodeinto(*dec_, static_cast<char*>(into), n, reason_);
    if (got <= 0) status_ = got;
    return got;
  }
  unsigned long long rawconsumed() const override { return dec_->raw().consumed(); }
  void setread(RawRead read) override { dec_->raw().setread(std::move(read)); }

 private:
  std::unique_ptr<Decoder> dec_;
  long status_ = 1;  // 0 at the end, < 0 failed, else reading
};

// Compressed text of a regular file decoded ahead on a thread of the
// source's own, into a ring of slots that the reader empties in turn: the
// reader checks one slot's text while the thread decodes the next, so that
// on two cores a check takes about as long as decoding alone.  The thread
// is started by the constructor and stopped and joined by the destructor
// alone; it stops by itself after handing over the end of the text or a
// failure.  read() waits for the thread only while no decoded slot is at
// hand; the destructor waits for the slot under way (a raw read of a
// regular file never waits long).  Text and failures come in the order
// and at the places inline decoding gives them: each slot is one decode()
// of the same size.  Where the system gives no thread, decodes inline.
class AheadSource final : public Source {
 public:
  static constexpr std::size_t kSlots = 4;
  static constexpr std::size_t kSlotSize = 256 * 1024;  // a whole number of Decoder::kChunk

  AheadSource(Kind kind, unsigned long long size, std::unique_ptr<Decoder> dec)
      : Source(kind, size), dec_(std::move(dec)) {
    for (Slot& s : slots_) s.text = std::make_unique<char[]>(kSlotSize);
    try {
      thread_ = std::thread([this] { decodeahead(); });
    } catch (const std::system_error&) {
      // No thread: read() decodes inline.
    }
  }
  ~AheadSource() override {
    {
      const std::lock_guard lock(mu_);
      stop_ = true;
    }
    tothread_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  long read(void* into, std::size_t n) override {
    if (status_ <= 0) return status_;
    if (!thread_.joinable()) {
      const long got = decodeinto(*dec_, static_cast<char*>(into), n, reason_);
      if (got <= 0) status_ = got;
      return got;
    }
    if (at_ == len_ && !next()) return status_;
    const std::size_t k = std::min(n, len_ - at_);
    std::memcpy(into, slots_[taken_].text.get() + at_, k);
    at_ += k;
    return static_cast<long>(k);
  }
  unsigned long long rawconsumed() const override { return dec_->raw().consumed(); }
  void setread(RawRead read) override {
    if (!thread_.joinable()) {
      dec_->raw().setread(std::move(read));
      return;
    }
    const std::lock_guard lock(mu_);
    newread_ = std::move(read);
    hasnewread_ = true;
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> text;
    std::size_t len = 0;
  };

  // Hands the emptied slot back and takes the next one, waiting for the
  // thread to decode it; false at the end of the text or a failure, with
  // status_ (and reason_) set.
  bool next() {
    std::unique_lock lock(mu_);
    if (holding_) {
      holding_ = false;
      ++free_;
      taken_ = (taken_ + 1) % kSlots;
      tothread_.notify_one();
    }
    toreader_.wait(lock, [this] { return full_ > 0 || done_; });
    if (full_ == 0) {
      status_ = end_;
      if (end_ < 0) reason_ = why_;
      return false;
    }
    --full_;
    holding_ = true;
    at_ = 0;
    len_ = slots_[taken_].len;
    return true;
  }

  // The thread: decodes into the free slots in turn until the text ends,
  // decoding fails, or the destructor stops it.
  void decodeahead() {
    std::size_t slot = 0;
    std::string why;
    for (;;) {
      {
        std::unique_lock lock(mu_);
        tothread_.wait(lock, [this] { return free_ > 0 || stop_; });
        if (stop_) return;
        if (hasnewread_) {
          dec_->raw().setread(std::move(newread_));
          hasnewread_ = false;
        }
      }
      Slot& s = slots_[slot];
      const long got = decodeinto(*dec_, s.text.get(), kSlotSize, why);
      {
        const std::lock_guard lock(mu_);
        if (got > 0) {
          s.len = static_cast<std::size_t>(got);
          --free_;
          ++full_;
        } else {
          end_ = got;
          why_ = std::move(why);
          done_ = true;
        }
      }
      toreader_.notify_one();
      if (got <= 0) return;
      slot = (slot + 1) % kSlots;
    }
  }

  std::unique_ptr<Decoder> dec_;  // used by the thread alone while it runs
  Slot slots_[kSlots];
  // The reader's: the slot it is emptying, and how far.
  std::size_t taken_ = 0, at_ = 0, len_ = 0;
  bool holding_ = false;  // slots_[taken_] is the reader's
  long status_ = 1;       // 0 at the end, < 0 failed, else reading

  std::mutex mu_;
  std::condition_variable tothread_, toreader_;
  // Under mu_: slots free for the thread and decoded for the reader (the
  // one the reader holds is neither), a raw read for the thread to take,
  // the stop, and how the text ended once done_.
  std::size_t free_ = kSlots, full_ = 0;
  RawRead newread_;
  bool hasnewread_ = false;
  bool stop_ = false;
  bool done_ = false;
  long end_ = 0;
  std::string why_;

  std::thread thread_;  // last: started once every member is ready
};

// A gzip file of one member decoded on several threads: its least
// compressed size, the fewest cores, and the compressed bytes of each
// chunk.  Decoded so, a chunk costs about 3.5 to 4.4 times the processor
// time of decoding it on one thread (twice by ISA-L before stand-in
// windows, then the window's bytes put in, and finding where its blocks
// start), so that four cores only break even with one thread decoding
// while another checks; chunks of 2 MiB hold memory to about 20 MiB a
// thread (bench/RESULTS.md), and the threads are at most 16: past that the
// reader's copy of the text in order limits the speed more than the
// decoding does.
constexpr unsigned long long kParallelGzipMin = 8ull << 20;
constexpr int kParallelGzipCores = 6, kParallelGzipThreads = 16;
constexpr std::size_t kParallelChunk = 2u << 20;

// The fewest decoding threads for which a file of several units is decoded
// in parallel.  gzip and zstd decode about as fast as a check reads, so on
// two cores one decoding thread beside the check already keeps both busy:
// more workers there only add processor time (1.5 x for pzstd files, the
// same wall time when a core is free, more when none is).  bzip2 decodes at
// a fraction of that speed and gains from a second thread.
int leastworkers(Kind kind) { return kind == Kind::Gzip || kind == Kind::Zstd ? 3 : 2; }

// The one-thread decoder of a format.
Pipeline::Alone alonedecoder(Kind kind) {
  switch (kind) {
    case Kind::Gzip: return gzipdecoder;
    case Kind::Zstd: return zstddecoder;
    case Kind::Xz: return [](std::unique_ptr<RawInput> in) { return xzdecoder(std::move(in)); };
    default: return bzip2decoder;
  }
}

// The units of a regular file of the format, when it has several.
std::unique_ptr<Planner> planner(Kind kind, const RawRead& read, int fd, unsigned long long size) {
  switch (kind) {
    case Kind::Zstd: return zstdframes(read, fd, size);
    case Kind::Bzip2: return bzip2blocks(read, fd, size);
    case Kind::Gzip: return gzipmembers(read, fd, size);
    default: return nullptr;
  }
}

}  // namespace

Kind kindof(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Kind::Stream;
  char head[kSniff];
  std::size_t have = 0;
  for (long got = 1; have < kSniff && got > 0;) {
    got = readat(fd, head + have, kSniff - have, have);
    if (got < 0) return Kind::Regular;
    have += static_cast<std::size_t>(got);
  }
  return sniff(std::string_view(head, have), Kind::Regular);
}

std::unique_ptr<Source> open(int fd, RawRead read, int wake, int threads) {
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const unsigned long long size = regular && st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  const RawRead fallback = regular ? RawRead(readat) : wakingread(wake);
  if (!read) read = fallback;

  // The first bytes; a stream may give them a few at a time.
  char head[kSniff];
  std::size_t have = 0;
  long got = 1;
  try {
    while (have < kSniff && got > 0) {
      got = read(fd, head + have, kSniff - have, have);
      if (got > 0) have += static_cast<std::size_t>(got);
    }
  } catch (const std::exception&) {
    got = -EIO;
  }
  const Kind plain = regular ? Kind::Regular : Kind::Stream;
  const std::string_view first(head, have);
  const Kind kind = got < 0 ? plain : sniff(first, plain);

  // A stream that ended within them (a terminal's end of input, which comes
  // once) is not read again.
  const bool ended = !regular && got == 0;
  if (kind == Kind::Regular || kind == Kind::Stream)
    return std::make_unique<PlainSource>(kind, size, fd, std::move(read), fallback,
                                         std::string(regular ? std::string_view() : first), got < 0 ? got : 0, ended);
  auto raw = std::make_unique<RawInput>(fd, std::move(read), fallback, first, ended);
  // A regular file's raw reads never wait long, so threads decoding it can
  // always be stopped; a stream's could wait on a silent writer.  On one
  // core a thread only adds its hand-over to the same work.
  const int cores = decodingthreads(0), workers = decodingthreads(threads);
  if (regular && workers >= leastworkers(kind) && kind != Kind::Xz) {
    // Units that decode apart, when the file has several: decoded by the
    // pipeline's workers, handed out in the reader's own reads.
    if (std::unique_ptr<Planner> plan = planner(kind, raw->reader(), fd, size))
      return std::make_unique<InlineSource>(
          kind, size, std::make_unique<Pipeline>(std::move(raw), std::move(plan), alonedecoder(kind), workers));
  }
  // A big gzip file of one member: its one deflate stream cut into chunks
  // for the workers, where there are enough cores to pay for decoding most
  // text twice; a small one is over before more threads would pay for
  // starting.
  if (regular && kind == Kind::Gzip && size >= kParallelGzipMin && cores >= kParallelGzipCores && workers > 1)
    return std::make_unique<InlineSource>(
        kind, size, gzipparallel(std::move(raw), size, std::min(workers, kParallelGzipThreads), kParallelChunk));
  std::unique_ptr<Decoder> dec = kind == Kind::Xz && regular && workers > 1 ? xzdecoder(std::move(raw), workers)
                                                                           : alonedecoder(kind)(std::move(raw));
  if (regular && cores > 1) return std::make_unique<AheadSource>(kind, size, std::move(dec));
  return std::make_unique<InlineSource>(kind, size, std::move(dec));
}

}  // namespace input
