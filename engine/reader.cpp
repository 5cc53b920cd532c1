#include "reader.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "marklines.h"

namespace engine {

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

bool shrunk(int fd, unsigned long long bytes) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) < bytes;
}

FileStamp stampof(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return {static_cast<unsigned long long>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
          st.st_ctim.tv_nsec, true};
}

std::string readreason(int error) {
  if (error == kShorter) return "the file is shorter than at the start";
  return std::strerror(error);
}

int endreason(int fd, unsigned long long size, unsigned long long offset) {
  return size > 0 && shrunk(fd, std::max(size, offset)) ? kShorter : 0;
}

int failreason(long got) { return got >= -4095 ? static_cast<int>(-got) : EIO; }

void BlockReader::FreeAligned::operator()(char* p) const { ::operator delete[](p, std::align_val_t{64}); }

BlockReader::BlockReader(std::size_t block, Simd simd)
    : block_(std::clamp<std::size_t>(block, 1, kBlockMax)),
      bufsize_((2 * block_ + 63) / 64 * 64),
      buf_(static_cast<char*>(::operator new[](bufsize_ + kRecordSlack, std::align_val_t{64}))),
      lfbits_(new std::uint64_t[bufsize_ / 64 + 3]()),
      marklines_(marklines(simd)) {
  std::memset(buf_.get(), 0, bufsize_ + kRecordSlack);
}

void BlockReader::attach(int fd, const input::RawRead& read, unsigned long long size, unsigned long long from,
                         unsigned long long limit) {
  assert(from <= limit);
  fd_ = fd;
  read_ = &read;
  size_ = size;
  error_ = 0;
  cur_ = end_ = 0;
  final_ = false;
  inpart_ = false;
  atlimit_ = false;
  mark_ = false;
  tail_ = 0;
  offset_ = base_ = from;
  limit_ = limit;
}

void BlockReader::setlimit(unsigned long long limit) {
  assert(limit >= offset_);
  if (atlimit_) final_ = atlimit_ = false;
  limit_ = limit;
}

// pastlf() for a line that goes on past the three words it looks at.  The
// next two words, where lines of up to 256 bytes end, are looked at as
// pastlf() looks at its three; then word by word.
std::size_t BlockReader::pastlffar(const std::uint64_t* lf, std::size_t from, std::size_t n) {
  const std::size_t w3 = from / 64 + 3;
  if (64 * w3 < from + n) {
    const std::uint64_t fourth = lf[w3], fifth = lf[w3 + 1];
    const std::size_t infourth = 64 * w3 + tz64(fourth) - from;
    const std::size_t infifth = 64 * w3 + 64 + tz64(fifth) - from;
    const std::size_t at = pick(fourth == 0, infifth, infourth);
    if (at < 64 * w3 + 128 - from) return at < n ? at + 1 : 0;
  }
  for (std::size_t w = w3 + 2; 64 * w < from + n; ++w) {
    if (lf[w] != 0) {
      const std::size_t at = 64 * w + static_cast<std::size_t>(std::countr_zero(lf[w])) - from;
      return at < n ? at + 1 : 0;
    }
  }
  return 0;
}

// True when buf_[from, from + n) holds nothing but carriage returns.
bool BlockReader::onlycr(std::size_t from, std::size_t n) const {
  const char* const p = buf_.get() + from;
  return std::all_of(p, p + n, [](char c) { return c == kReturn; });
}

// next() when no line feed ends a record in the bytes at hand: the last
// line of the input, a part of a long line, or a read first.  Carriage
// returns alone make no record and no part: they are dropped here, unless
// the reader keeps them (keepcr()).
Read BlockReader::nextslow(const char** rec, std::size_t* len) {
  for (;;) {
    const std::size_t avail = end_ - cur_;
    std::size_t take = pastlf(lfbits_.get(), cur_, avail);
    Read kind = Read::Record;
    if (take == 0) {
      if (final_) {
        // The input ends inside this line: the last record, with no line
        // feed (perhaps empty, when its bytes up to here went out as
        // parts), or nothing.
        if (!inpart_ && (avail == 0 || (!keepcr_ && onlycr(cur_, avail)))) {
          cur_ = end_;
          return Read::End;
        }
        take = avail;
      } else if (avail >= block_) {
        if (!keepcr_ && onlycr(cur_, avail)) {
          cur_ = end_;
          continue;
        }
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

// Moves the unread bytes to the front and appends one block, cut at the
// first 0x1A, then marks where the lines end.  One pass does both for the
// usual block, which has no 0x1A.
Read BlockReader::refill() {
  assert(base_ + end_ == offset_);  // no 0x1A has cut the bytes at hand
  const std::size_t carry = end_ - cur_;
  char* const buf = buf_.get();
  std::memmove(buf, buf + cur_, carry);
  base_ += cur_;
  cur_ = 0;
  end_ = carry;
  assert(carry < block_ && carry + block_ <= bufsize_);
  const unsigned long long room = limit_ - offset_;
  long got = 0;
  if (room == 0) {
    atlimit_ = true;
  } else {
    got = (*read_)(fd_, buf + carry, room < block_ ? static_cast<std::size_t>(room) : block_, offset_);
    if (got < 0) {
      error_ = failreason(got);
      return Read::Error;
    }
  }
  if (got == 0) {
    // A file cut shorter than it was at the start, than where reading has
    // come, or than the limit, was never read to its end.
    if (!atlimit_) {
      error_ = limit_ != kNoLimit ? kShorter : endreason(fd_, size_, offset_);
      if (error_ != 0) return Read::Error;
    }
    final_ = true;
  }
  offset_ += static_cast<unsigned long long>(got);
  end_ = carry + static_cast<std::size_t>(got);
  // The carried bytes hold no 0x1A.
  const std::size_t w = marklines_(buf, lfbits_.get(), 0, end_, true);
  if (64 * w >= end_) return Read::Record;
  const char* from = buf + std::max(64 * w, carry);
  const void* eof = std::memchr(from, kEndMark, static_cast<std::size_t>(buf + end_ - from));
  assert(eof != nullptr);
  tail_ = end_;
  end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buf);
  final_ = true;
  mark_ = true;
  marklines_(buf, lfbits_.get(), w, end_, false);
  return Read::Record;
}

Read StandardRecords::next(const char** rec, std::size_t* len) {
  const Read r = block_.next(rec, len);
  if (r == Read::Error) return r;
  if (r == Read::End) {
    // The block reader hands out no empty last Record: a record whose
    // last piece ended inside quotes ends here, open; but at a limit the
    // input goes on past it, and the record is pending().
    if (!inrecord_ || block_.atlimit()) return r;
    static const char none[kRecordSlack] = {};
    open_ = step_.quoted();
    inrecord_ = false;
    *rec = none;
    *len = 0;
    return Read::Record;
  }
  const char* p = *rec;
  const std::size_t n = *len;
  if (!inrecord_) {
    line_ = lines_ + 1;
    from_ = block_.offset() - n;
    blank_ = kNothing;
  }
  // A line feed while the record has held no more than a carriage return
  // stands outside quotes, and ends it.
  // A piece is at most a line, so that one of more than two bytes holds
  // more than a carriage return before its line feed.
  if (blank_ != kNotBlank) {
    if (n > 2) blank_ = kNotBlank;
    for (std::size_t i = 0; i < n && blank_ != kNotBlank; ++i)
      if (p[i] != kLineFeed) blank_ = p[i] == kReturn && blank_ == kNothing ? kOneCr : kNotBlank;
  }
  const bool endsline = n > 0 && p[n - 1] == kLineFeed;
  // Only a quote changes whether a line feed ends the record: a whole line
  // is read by its quote bits, a piece that is no whole line a quote at a
  // time.
  bool inside = step_.quoted();
  if (escape_ == '\0' && endsline && (inside || step_.fieldstart()) && quotewalk(p, n, delimiter_, inside)) {
    step_ = inside ? StandardStepper::inquotes(delimiter_) : StandardStepper(delimiter_);
  } else {
    step_.skip(p, n);
  }
  if (endsline) ++lines_;
  // A line feed inside quotes goes on into the next line; so does a Part.
  const bool ends = r == Read::Record && (!endsline || !step_.quoted());
  if (!ends) {
    inrecord_ = true;
    return Read::Part;
  }
  open_ = !endsline && step_.quoted();
  step_ = StandardStepper(delimiter_, escape_);
  inrecord_ = false;
  return Read::Record;
}

}  // namespace engine
