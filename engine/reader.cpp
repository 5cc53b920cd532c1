#include "reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bytes16.h"

namespace engine {

namespace {

constexpr std::size_t kBlockMax = 256 * 1024;
std::size_t blocksize = kBlockMax;
// One fixed buffer: a carried partial record (< kMaxRecord bytes) plus a
// block, plus room for reads past the last record.
alignas(64) char blockbuf[kMaxRecord + kBlockMax + kRecordSlack];

// Bit i set where p[i] is a line feed, for the 64 bytes at p.
std::uint64_t lfmask(const char* p) {
  std::uint64_t m = 0;
  for (int g = 0; g < 64; g += 16) m |= std::uint64_t{eqmask(load16(p + g), '\n')} << g;
  return m;
}

// Offset just past the first line feed in p[0, n), or 0 when there is none.
// The first 128 bytes, where most lines end, are looked at in one go with no
// branch to mispredict; longer lines go on 64 bytes at a time.  Reads the
// 128 bytes at p however small n is, and up to 63 bytes past p + n.
std::size_t pastlf(const char* p, std::size_t n) {
  const std::uint64_t lo = lfmask(p), hi = lfmask(p + 64);
  const std::size_t hiat = static_cast<std::size_t>(std::countr_zero(hi));
  const std::size_t at = static_cast<std::size_t>(std::countr_zero(lo)) + (lo == 0 ? hiat : 0);
  if (at < 128) return at < n ? at + 1 : 0;
  for (std::size_t off = 128; off < n; off += 64) {
    if (const std::uint64_t m = lfmask(p + off); m != 0) {
      const std::size_t lf = off + static_cast<std::size_t>(std::countr_zero(m));
      return lf < n ? lf + 1 : 0;
    }
  }
  return 0;
}

// Offset of the first 0x1A or carriage return in p[0, n), or n when there is
// none: one pass that lets a block without either go through untouched.
std::size_t firstsubcr(const char* p, std::size_t n) {
  std::size_t off = 0;
  for (; off + 64 <= n; off += 64) {
    unsigned m = 0;
    for (std::size_t g = 0; g < 64; g += 16) {
      const Bytes16 v = load16(p + off + g);
      m |= eqmask(v, 0x1A) | eqmask(v, '\r');
    }
    if (m != 0) break;
  }
  for (; off < n; ++off)
    if (p[off] == 0x1A || p[off] == '\r') return off;
  return n;
}

// read() that retries on EINTR.  Returns bytes read, 0 at end, -1 on error.
long readsome(int fd, void* into, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, into, n);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

}  // namespace

int openregular(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; the file
  // type is then tested on the open descriptor, with no race against a rename.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool shrunk(int fd, unsigned long long consumed) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) < consumed;
}

void BlockReader::setblock(std::size_t bytes) {
  blocksize = std::clamp<std::size_t>(bytes, 1, kBlockMax);
}

void BlockReader::attach(int fd) {
  fd_ = fd;
  cur_ = end_ = 0;
  final_ = false;
  consumed_ = 0;
}

Read BlockReader::next(const char** rec, std::size_t* len) {
  for (;;) {
    const std::size_t avail = end_ - cur_;
    const char* start = blockbuf + cur_;
    std::size_t take = pastlf(start, std::min(avail, kMaxRecord));
    if (take == 0) {
      if (avail >= kMaxRecord) take = kMaxRecord;
      else if (final_) take = avail;  // the last line, with no line feed
    }
    if (take > 0) {
      *rec = start;
      *len = take;
      cur_ += take;
      return Read::Record;
    }
    if (final_) return Read::End;
    if (const Read r = refill(); r != Read::Record) return r;
  }
}

// Moves the unread bytes to the front and appends one block, with the reading
// rules applied to the new bytes: cut at the first 0x1A, carriage returns out.
Read BlockReader::refill() {
  const std::size_t carry = end_ - cur_;
  std::memmove(blockbuf, blockbuf + cur_, carry);
  cur_ = 0;
  end_ = carry;
  char* fresh = blockbuf + carry;
  const long got = readsome(fd_, fresh, blocksize);
  if (got < 0) return Read::Error;
  if (got == 0) {
    if (shrunk(fd_, consumed_)) return Read::Error;
    final_ = true;
    return Read::Record;
  }
  consumed_ += static_cast<unsigned long long>(got);
  std::size_t n = static_cast<std::size_t>(got);
  const std::size_t clean = firstsubcr(fresh, n);  // fresh[0, clean) needs nothing
  if (const void* eof = std::memchr(fresh + clean, 0x1A, n - clean)) {
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
    final_ = true;
  }
  if (char* cr = static_cast<char*>(std::memchr(fresh + clean, '\r', n - clean))) {
    char* out = cr;
    for (const char* in = cr; in != fresh + n; ++in)
      if (*in != '\r') *out++ = *in;
    n = static_cast<std::size_t>(out - fresh);
  }
  end_ = carry + n;
  return Read::Record;
}

void ByteReader::attach(int fd) {
  fd_ = fd;
  pos_ = have_ = 0;
  final_ = false;
  consumed_ = 0;
}

int ByteReader::getbyte() {
  if (pos_ == have_) {
    const long got = readsome(fd_, buf_, sizeof buf_);
    if (got < 0) return -2;
    if (got == 0) return shrunk(fd_, consumed_) ? -2 : -1;
    consumed_ += static_cast<unsigned long long>(got);
    pos_ = 0;
    have_ = static_cast<std::size_t>(got);
  }
  return buf_[pos_++];
}

Read ByteReader::next(char line[kMaxRecord + 1], std::size_t* len) {
  std::size_t n = 0;
  while (!final_ && n < kMaxRecord) {
    const int c = getbyte();
    if (c == -2) return Read::Error;
    if (c == -1 || c == 0x1A) { final_ = true; break; }
    if (c == '\r') continue;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  *len = n;
  return n > 0 ? Read::Record : Read::End;
}

}  // namespace engine
