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
    if (!lineendbyte(bytes[i])) return true;
  return false;
}

// The bytes at the start of a text looked at for its first line end.
constexpr std::size_t kLineEndLook = 64 * 1024;

// What the first line end of a text's first bytes p[0, n) is: kCrAlone for
// a carriage return with no line feed after it; kLineFeed for a line feed
// (a carriage return before it or not), and for a 0x1A that ends the text
// first; kUnseen when none stands there, or a carriage return is the last
// byte, the next unseen.
enum class LineEnd { kUnseen, kCrAlone, kLineFeed };
LineEnd firstlineend(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kLineFeed || p[i] == kEndMark) return LineEnd::kLineFeed;
    if (p[i] == kReturn) {
      if (i + 1 == n) return LineEnd::kUnseen;
      return p[i + 1] == kLineFeed ? LineEnd::kLineFeed : LineEnd::kCrAlone;
    }
  }
  return LineEnd::kUnseen;
}

// Bytes per read of what the sum reads on alone, past the check.
constexpr std::size_t kSumBlock = 1024 * 1024;

// Every carriage return of p[0, n) made a line feed.
void crtolf(void* into, long n) {
  char* const p = static_cast<char*>(into);
  for (long i = 0; i < n; ++i)
    if (p[i] == kReturn) p[i] = kLineFeed;
}

}  // namespace

bool CheckInput::open(Where where) {
  close();
  rest_.reset();
  sum_.reset();
  kind_ = input::Kind::Regular;
  owns_ = where.path != nullptr;
  fd_ = owns_ ? openregular(where.path) : where.fd;
  if (fd_ < 0) return false;
  const unsigned long long atstart = filesize(fd_);  // before any byte is read
  // A compressed regular file is decoded ahead on the source's own thread,
  // a stream in the readers' own reads (input::open).
  std::unique_ptr<input::Source> src = input::open(fd_, given_, wake_, threads_);
  kind_ = src->kind();
  // A byte-order mark at the start is passed over: the readers of a file
  // start past it, a source's hand on what follows it.
  char head[3];
  std::size_t got = 0;
  long last = 1;
  // Then the text's first line end, looked for in its first bytes.
  std::string look;
  if (kind_ == input::Kind::Regular) {
    while (got < sizeof head && (last = read_(fd_, head + got, sizeof head - got, got)) > 0)
      got += static_cast<std::size_t>(last);
    from_ = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0 ? 3 : 0;
    size_ = atstart;
    look.resize(kLineEndLook + 1);
    std::size_t have = 0;
    while (have < look.size() && (last = read_(fd_, look.data() + have, look.size() - have, from_ + have)) > 0)
      have += static_cast<std::size_t>(last);
    look.resize(have);  // a failure is met again by the readers
    sequential(fd_, 0, kNoLimit);
    seen_ = stampof(fd_);
  } else {
    // A source is read once: the bytes looked at are handed to the readers
    // first.
    source_ = std::move(src);
    if (sumrules_ && !owns_) {
      sum_ = std::make_unique<RecordSum>(*sumrules_);
      sumstate_ = SumState::Reading;
      sumwhy_.clear();
    }
    while (got < sizeof head && (last = pull(*source_, head + got, sizeof head - got)) > 0)
      got += static_cast<std::size_t>(last);
    const bool mark = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0;
    if (!mark) look.assign(head, got);
    char more[4096];
    while (last > 0 && look.size() <= kLineEndLook && firstlineend(look.data(), look.size()) == LineEnd::kUnseen)
      if ((last = pull(*source_, more, sizeof more)) > 0) look.append(more, static_cast<std::size_t>(last));
    leaderror_ = last < 0 ? last : 0;
    from_ = 0;
    size_ = 0;  // no split, no shrink test: the source reads it once
  }
  crlines_ = firstlineend(look.data(), look.size()) == LineEnd::kCrAlone;
  crtolf_ = false;
  lead_ = source_ ? std::move(look) : std::string();
  leadfrom_ = 0;
  return true;
}

void CheckInput::close() {
  if (sum_ && sumstate_ == SumState::Reading && source_) rest_ = std::move(source_);
  source_.reset();  // stops and joins its decoding thread, if it has one
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
}

long CheckInput::takesource(void* into, std::size_t n) {
  long got = 0;
  if (leadfrom_ < lead_.size() && n > 0) {
    const std::size_t k = std::min(n, lead_.size() - leadfrom_);
    std::memcpy(into, lead_.data() + leadfrom_, k);
    leadfrom_ += k;
    got = static_cast<long>(k);
  } else if (leaderror_ < 0) {
    return std::exchange(leaderror_, 0);
  } else {
    got = pull(*source_, into, n);
  }
  if (crtolf_ && got > 0) crtolf(into, got);
  return got;
}

long CheckInput::taketext(int fd, void* into, std::size_t n, unsigned long long offset) const {
  const long got = read_(fd, into, n, offset);
  if (crtolf_ && got > 0) crtolf(into, got);
  return got;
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
  if (text_(fd_, buf, 1, at - 1) != 1 || buf[0] == '\n') return at;
  if (buf[0] == kEndMark) return at - 1;
  for (;;) {
    const long got = text_(fd_, buf, sizeof buf, at);
    if (got <= 0) return at;  // the line runs to the end; a failure is met again by the reader
    for (long i = 0; i < got; ++i)
      if (buf[i] == kLineFeed || buf[i] == kEndMark) return at + static_cast<unsigned long long>(i) + (buf[i] == kLineFeed);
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
  while ((got = pull(*source_, sink, sizeof sink)) > 0)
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

void CheckInput::sumwith(std::optional<SumRules> rules) { sumrules_ = rules; }

long CheckInput::pull(input::Source& source, void* into, std::size_t n) {
  const long got = source.read(into, n);
  if (sum_ && sumstate_ == SumState::Reading) {
    if (got > 0) {
      sum_->feed(static_cast<const char*>(into), static_cast<std::size_t>(got));
    } else if (got == 0) {
      sumstate_ = SumState::Ended;
    } else {
      sumstate_ = SumState::Failed;
      sumwhy_ = source.reason().empty() ? readreason(failreason(got)) : source.reason();
    }
  }
  return got;
}

std::optional<SumResult> CheckInput::endsum(const std::atomic<bool>* stop) {
  sumrules_.reset();
  if (!sum_) return std::nullopt;
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  if (rest_) {
    std::unique_ptr<char[]> buf(new char[kSumBlock]);
    while (sumstate_ == SumState::Reading && !stopped()) pull(*rest_, buf.get(), kSumBlock);
  }
  SumResult r;
  r.tally = sum_->finish();
  r.complete = sumstate_ == SumState::Ended;
  if (!r.complete)
    r.error = stopped() ? "stopped" : sumstate_ == SumState::Failed ? sumwhy_ : "the input was not read to its end";
  sum_.reset();
  rest_.reset();
  return r;
}

}  // namespace engine
