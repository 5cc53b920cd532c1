#include "reader.h"

#include <algorithm>
#include <cassert>
#include <new>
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

// The 64 bytes at p: a bit mask of their line feeds, and whether any of them
// is 0x1A or a carriage return.  Written out group by group, as the
// compiler does not unroll it by itself.
struct Marks {
  std::uint64_t lf;
  bool subcr;
};
inline Marks marks64(const char* p) {
  const Bytes16 a = load16(p), b = load16(p + 16), c = load16(p + 32), d = load16(p + 48);
  const std::uint64_t lf = std::uint64_t{eqmask(a, '\n')} | std::uint64_t{eqmask(b, '\n')} << 16 |
                           std::uint64_t{eqmask(c, '\n')} << 32 | std::uint64_t{eqmask(d, '\n')} << 48;
  const Bytes16 sub = orbytes(orbytes(eqbytes(a, 0x1A), eqbytes(b, 0x1A)), orbytes(eqbytes(c, 0x1A), eqbytes(d, 0x1A)));
  const Bytes16 cr = orbytes(orbytes(eqbytes(a, '\r'), eqbytes(b, '\r')), orbytes(eqbytes(c, '\r'), eqbytes(d, '\r')));
  return {lf, topbits(orbytes(sub, cr)) != 0};
}

// Marks the line feeds of buf[64 w, end) in lfbits while they stand in
// groups of 64 bytes without 0x1A or carriage return; with `check` false it
// does not look for those.  Returns the first group that has one, or the
// number of groups.
std::size_t marklines(const char* buf, std::uint64_t* lfbits, std::size_t w, std::size_t end, bool check) {
  const std::size_t full = end / 64;
  for (; w < full; ++w) {
    const Marks m = marks64(buf + 64 * w);
    if (check && m.subcr) return w;
    lfbits[w] = m.lf;
  }
  if (w == full && end % 64 != 0) {  // the last group, partly in use: the rest reads as zero bytes
    char last[64] = {};
    std::memcpy(last, buf + 64 * w, end % 64);
    const Marks m = marks64(last);
    if (check && m.subcr) return w;
    lfbits[w++] = m.lf;
  }
  return w;
}

}  // namespace

long readfile(int fd, void* into, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, into, n);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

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

unsigned long long filesize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

bool shrunk(int fd, unsigned long long consumed) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) < consumed;
}

void BlockReader::FreeAligned::operator()(char* p) const { ::operator delete[](p, std::align_val_t{64}); }

BlockReader::BlockReader(std::size_t block)
    : block_(std::clamp<std::size_t>(block, 1, kBlockMax)),
      bufsize_((2 * block_ + 63) / 64 * 64),
      buf_(static_cast<char*>(::operator new[](bufsize_ + kRecordSlack, std::align_val_t{64}))),
      lfbits_(new std::uint64_t[bufsize_ / 64 + 3]()),
      side_(new char[block_]) {
  std::memset(buf_.get(), 0, bufsize_ + kRecordSlack);
}

void BlockReader::attach(int fd, const ReadFn& read) {
  fd_ = fd;
  read_ = &read;
  sized_ = filesize(fd) > 0;
  cur_ = end_ = 0;
  final_ = false;
  inpart_ = false;
  consumed_ = 0;
}

// pastlf() for a line that goes on past the three words it looks at.
std::size_t BlockReader::pastlffar(std::size_t from, std::size_t n) const {
  for (std::size_t w = from / 64 + 3; 64 * w < from + n; ++w) {
    if (lfbits_[w] != 0) {
      const std::size_t at = 64 * w + static_cast<std::size_t>(std::countr_zero(lfbits_[w])) - from;
      return at < n ? at + 1 : 0;
    }
  }
  return 0;
}

// next() when no line feed ends a record in the bytes at hand: the last
// line of the input, a part of a long line, or a read first.
Read BlockReader::nextslow(const char** rec, std::size_t* len) {
  for (;;) {
    const std::size_t avail = end_ - cur_;
    std::size_t take = pastlf(cur_, avail);
    Read kind = Read::Record;
    if (take == 0) {
      if (final_) {
        // The input ends inside this line: the last record, with no line
        // feed (empty when its bytes up to here went out as parts), or
        // no record at all.
        if (avail == 0 && !inpart_) return Read::End;
        take = avail;
      } else if (avail >= block_) {
        kind = Read::Part;  // too long to carry into the next read
        take = avail;
      } else {
        if (const Read r = refill(); r != Read::Record) return r;
        continue;
      }
    }
    *rec = buf_.get() + cur_;
    *len = take;
    cur_ += take;
    inpart_ = kind == Read::Part;
    return kind;
  }
}

// Drops every carriage return from p[0, n), in place; returns the bytes
// left.  The bytes go out through a side buffer in 16-byte groups, each
// stored whole and then advanced over to just before its first carriage
// return, so that a file with one at every line end costs one extra group a
// line instead of a branch a byte.
std::size_t BlockReader::dropcr(char* p, std::size_t n) {
  char* const side = side_.get();
  std::memcpy(side, p, n);
  const char* in = side;
  const char* const end = side + n;
  char* out = p;
  while (end - in >= 16) {
    const Bytes16 v = load16(in);
    const unsigned cr = eqmask(v, '\r');
    store16(out, v);  // out + 16 stays within what p held, as out <= p + (in - side)
    if (cr == 0) {
      out += 16;
      in += 16;
    } else {
      const int keep = std::countr_zero(cr);
      out += keep;
      in += keep + 1;
    }
  }
  for (; in != end; ++in)
    if (*in != '\r') *out++ = *in;
  return static_cast<std::size_t>(out - p);
}

// Moves the unread bytes to the front and appends one block, with the reading
// rules applied to the new bytes: cut at the first 0x1A, carriage returns
// out.  Then marks where the lines end.  One pass does both for the usual
// block, which has neither 0x1A nor carriage return.
Read BlockReader::refill() {
  const std::size_t carry = end_ - cur_;
  char* const buf = buf_.get();
  std::memmove(buf, buf + cur_, carry);
  cur_ = 0;
  end_ = carry;
  assert(carry < block_ && carry + block_ <= bufsize_);
  char* fresh = buf + carry;
  const long got = (*read_)(fd_, fresh, block_);
  if (got < 0) return Read::Error;
  if (got == 0) {
    if (sized_ && shrunk(fd_, consumed_)) return Read::Error;
    final_ = true;
  }
  consumed_ += static_cast<unsigned long long>(got);
  end_ = carry + static_cast<std::size_t>(got);
  // The carried bytes hold neither line feed, 0x1A nor carriage return.
  const std::size_t w = marklines(buf, lfbits_.get(), 0, end_, true);
  if (64 * w >= end_) return Read::Record;
  char* from = buf + std::max(64 * w, carry);
  std::size_t n = static_cast<std::size_t>(buf + end_ - from);
  if (const void* eof = std::memchr(from, 0x1A, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - from);
    final_ = true;
  }
  if (char* cr = static_cast<char*>(std::memchr(from, '\r', n)))
    n = static_cast<std::size_t>(cr - from) + dropcr(cr, static_cast<std::size_t>(from + n - cr));
  end_ = static_cast<std::size_t>(from + n - buf);
  marklines(buf, lfbits_.get(), w, end_, false);
  return Read::Record;
}

void ByteReader::attach(int fd, const ReadFn& read) {
  fd_ = fd;
  read_ = &read;
  sized_ = filesize(fd) > 0;
  pos_ = have_ = 0;
  final_ = false;
  consumed_ = 0;
}

int ByteReader::getbyte() {
  if (pos_ == have_) {
    const long got = (*read_)(fd_, buf_, sizeof buf_);
    if (got < 0) return -2;
    if (got == 0) return sized_ && shrunk(fd_, consumed_) ? -2 : -1;
    consumed_ += static_cast<unsigned long long>(got);
    pos_ = 0;
    have_ = static_cast<std::size_t>(got);
  }
  return buf_[pos_++];
}

Read ByteReader::next(std::string& line) {
  line.clear();
  while (!final_) {
    const int c = getbyte();
    if (c == -2) return Read::Error;
    if (c == -1 || c == 0x1A) { final_ = true; break; }
    if (c == '\r') continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return line.empty() ? Read::End : Read::Record;
}

}  // namespace engine
