#include "source.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <exception>
#include <memory>
#include <new>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder.h"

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

// Compressed text decoded in the reader's own calls.
class InlineSource final : public Source {
 public:
  InlineSource(Kind kind, unsigned long long size, std::unique_ptr<Decoder> dec)
      : Source(kind, size), dec_(std::move(dec)) {}

  long read(void* into, std::size_t n) override {
    if (status_ <= 0) return status_;
    long got;
    try {
      got = dec_->decode(static_cast<char*>(into), n);
      if (got < 0) reason_ = dec_->reason();
    } catch (const std::bad_alloc&) {
      reason_ = "out of memory while decoding";
      got = -ENOMEM;
    } catch (const std::exception& e) {
      reason_ = e.what();
      got = -EIO;
    }
    if (got <= 0) status_ = got;
    return got;
  }
  unsigned long long rawconsumed() const override { return dec_->raw().consumed(); }
  void setread(RawRead read) override { dec_->raw().setread(std::move(read)); }

 private:
  std::unique_ptr<Decoder> dec_;
  long status_ = 1;  // 0 at the end, < 0 failed, else reading
};

}  // namespace

std::unique_ptr<Source> open(int fd, RawRead read, int wake) {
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
  std::unique_ptr<Decoder> dec;
  switch (kind) {
    case Kind::Gzip: dec = gzipdecoder(std::move(raw)); break;
    case Kind::Zstd: dec = zstddecoder(std::move(raw)); break;
    case Kind::Xz: dec = xzdecoder(std::move(raw)); break;
    default: dec = bzip2decoder(std::move(raw)); break;
  }
  return std::make_unique<InlineSource>(kind, size, std::move(dec));
}

}  // namespace input
