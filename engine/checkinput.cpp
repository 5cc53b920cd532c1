#include "checkinput.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "disk.h"

namespace engine {

namespace {

// True when bytes[0, n) hold more than line ends and 0x1A bytes: text
// that a 0x1A before them kept from being read.
bool hastext(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != '\x1A') return true;
  return false;
}

// The UTF-8 byte-order mark, which is no text at the very start of a file.
constexpr char kOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool CheckInput::open(Where where) {
  close();
  kind_ = input::Kind::Regular;
  owns_ = where.path != nullptr;
  fd_ = owns_ ? openregular(where.path) : where.fd;
  if (fd_ < 0) return false;
  const unsigned long long atstart = filesize(fd_);  // before any byte is read
  // A compressed regular file is decoded ahead on the source's own thread,
  // a stream in the readers' own reads (input::open).
  std::unique_ptr<input::Source> src = input::open(fd_, given_, wake_);
  kind_ = src->kind();
  // A byte-order mark at the start is passed over: the readers of a file
  // start past it, a source's hand on what follows it.
  char head[3];
  std::size_t got = 0;
  long last = 1;
  if (kind_ == input::Kind::Regular) {
    while (got < sizeof head && (last = read_(fd_, head + got, sizeof head - got, got)) > 0)
      got += static_cast<std::size_t>(last);
    from_ = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0 ? 3 : 0;
    size_ = atstart;
    sequential(fd_, 0, kNoLimit);
    seen_ = stampof(fd_);
  } else {
    source_ = std::move(src);
    while (got < sizeof head && (last = source_->read(head + got, sizeof head - got)) > 0)
      got += static_cast<std::size_t>(last);
    const bool mark = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0;
    std::memcpy(lead_, head, got);
    leadfrom_ = 0;
    leadto_ = mark ? 0 : got;
    leaderror_ = last < 0 ? last : 0;
    from_ = 0;
    size_ = 0;  // no split, no shrink test: the source reads it once
  }
  return true;
}

void CheckInput::close() {
  source_.reset();  // stops and joins its decoding thread, if it has one
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
}

long CheckInput::takesource(void* into, std::size_t n) {
  if (leadfrom_ < leadto_ && n > 0) {
    const std::size_t k = std::min(n, leadto_ - leadfrom_);
    std::memcpy(into, lead_ + leadfrom_, k);
    leadfrom_ += k;
    return static_cast<long>(k);
  }
  if (leaderror_ < 0) return std::exchange(leaderror_, 0);
  return source_->read(into, n);
}

CheckInput::Change CheckInput::changed() {
  if (source_ || size_ == 0) return Change::Same;
  const FileStamp now = stampof(fd_);
  if (now == seen_) return Change::Same;
  seen_ = now;
  if (!now.known || now.size < size_) return Change::Cut;
  size_ = now.size;
  sequential(fd_, 0, kNoLimit);
  return Change::Changed;
}

unsigned long long CheckInput::linestart(unsigned long long at) {
  if (at == 0) return 0;
  char buf[64 * 1024];
  if (read_(fd_, buf, 1, at - 1) != 1 || buf[0] == '\n') return at;
  if (buf[0] == 0x1A) return at - 1;
  for (;;) {
    const long got = read_(fd_, buf, sizeof buf, at);
    if (got <= 0) return at;  // the line runs to the end; a failure is met again by the reader
    for (long i = 0; i < got; ++i)
      if (buf[i] == '\n' || buf[i] == 0x1A) return at + static_cast<unsigned long long>(i) + (buf[i] == '\n');
    at += static_cast<unsigned long long>(got);
  }
}

bool CheckInput::cut() const { return size_ > 0 && shrunk(fd_, size_); }

bool CheckInput::textafter(std::string_view after, unsigned long long consumed) {
  if (hastext(after.data(), after.size())) return true;
  if (source_) return false;  // a stream is not read past it
  char look[64 * 1024];
  long got;
  while ((got = read_(fd_, look, sizeof look, consumed)) > 0) {
    if (hastext(look, static_cast<std::size_t>(got))) return true;
    consumed += static_cast<unsigned long long>(got);
  }
  return false;
}

int CheckInput::drain(bool* text) {
  if (!source_ || source_->kind() == input::Kind::Stream) return 0;
  char sink[16 * 1024];
  long got;
  while ((got = source_->read(sink, sizeof sink)) > 0)
    if (text != nullptr && !*text) *text = hastext(sink, static_cast<std::size_t>(got));
  return got < 0 ? static_cast<int>(-got) : 0;
}

std::string CheckInput::reason(int error) const {
  return source_ && !source_->reason().empty() ? source_->reason() : readreason(error);
}

void CheckInput::setread(input::RawRead read) {
  given_ = read;
  if (source_) source_->setread(read);
  read_ = read ? std::move(read) : input::RawRead(input::readat);
}

}  // namespace engine
