#include "reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::size_t kBlockMax = 256 * 1024;
std::size_t blocksize = kBlockMax;
// One fixed buffer: a carried partial record (< kMaxRecord bytes) plus a block.
char blockbuf[kMaxRecord + kBlockMax];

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
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', std::min(avail, kMaxRecord)));
    std::size_t take = 0;
    if (lf != nullptr) take = static_cast<std::size_t>(lf - start) + 1;
    else if (avail >= kMaxRecord) take = kMaxRecord;
    else if (final_) take = avail;  // the last line, with no line feed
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
  if (const void* eof = std::memchr(fresh, 0x1A, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - fresh);
    final_ = true;
  }
  if (char* cr = static_cast<char*>(std::memchr(fresh, '\r', n))) {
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
