#include "parts.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "disk.h"
#include "standard.h"

namespace engine {

void Part::run(const FastPath& fast, const KeyPlan& plan, std::stop_token cancel) {
  const bool bystandard = plan.rules == Rules::Standard;
  for (KeySet& keys : keysets) keys.clearstandard();  // the last check by the standard rules may have spilled
  if (bystandard) {
    if (!standard || &standard->reader() != block.get()) standard = std::make_unique<StandardRecords>(*block, plan.delimiter);
    standard->setreading(plan.delimiter, plan.escape);
    standard->restart(1);
  }
  block->keepcr(bystandard);
  const auto check = [&](RecordLoop& loop) { return bystandard ? fast.checkstandard(loop, *standard) : fast.check(loop); };
  RecordLoop loop{*block, plan, &keysets[0], &keysets[1], 0, true, progress};
  loop.shortfields = &shortfields;
  loop.cancel = std::move(cancel);
  loop.stopat = 1;
  stop = check(loop);
  hasfirst = stop.code == kLoopPaused && loop.records == 1;
  if (hasfirst) {
    firstkeys = *loop.prev;  // the base now
    firstodd = loop.oddquotes;
    firstend = block->offset();
    firstlines = bystandard ? standard->lines() : 0;
    loop.stopat = std::numeric_limits<long long>::max();
    stop = check(loop);
  }
  line = loop.line;
  nobase = loop.first;
  records = loop.records;
  atbase = loop.prev;
  atrec = loop.cur;
  surprises = loop.surprises;
  surprises.stopped(stop.code, loop.oddquotes, records);
  publish(loop, records);
}

// The parts begin at the first line end from each near-equal cut on
// (within 64 KiB, or no cut there), none before what the caller's reader
// has read; the last part is started first, so that a thread that cannot
// be had leaves the parts after it under way and the caller reading up to them.
void Parts::split(const Description& keys, const KeyPlan& plan, const CheckInput& in, BlockReader& block) {
  assert(parts_.empty());
  // An escape byte hides quotes from the probes that find record starts:
  // such a check is read on one core.
  if (split_.part == 0 || !in.regular() || plan.escape != '\0') return;
  const unsigned long long size = in.size();
  const unsigned long long at = block.offset();
  if (size <= at || (size - at) / 2 < split_.part) return;
  if (tried_ && at - triedat_ < split_.part) return;
  const unsigned long long rest = size - at;
  const unsigned long long most =
      static_cast<unsigned long long>(std::min(split_.most > 0 ? split_.most : usablecpus(), Split::kMaxParts));
  const unsigned long long count = std::min(most, rest / split_.part);
  if (count < 2) return;
  // Tried from here, whatever the disk answers: the next try only further on.
  triedat_ = at;
  tried_ = true;
  const int fd = in.fd();
  if (split_.onestream && split_.onestream(fd, at, size)) return;

  const FileStamp stamp = stampof(fd);  // before the probes: a change after it is seen
  unsigned long long begins[Split::kMaxParts];
  std::size_t nbegins = 0;
  unsigned long long after = std::max<unsigned long long>(block.consumed(), at + 1);
  for (unsigned long long i = 1; i < count && nbegins < Split::kMaxParts; ++i) {
    const unsigned long long cut = std::max(at + rest / count * i, after);
    if (cut >= size) break;
    char probe[64 * 1024];
    long got = 0;
    try {
      got = in.rawread()(fd, probe, sizeof probe, cut - 1);
    } catch (...) {
      break;  // one pass meets it when it reads there, if it does
    }
    if (got <= 0) break;
    const void* lf = std::memchr(probe, kLineFeed, static_cast<std::size_t>(got));
    if (lf == nullptr) continue;
    const std::size_t line = static_cast<std::size_t>(static_cast<const char*>(lf) - probe) + 1;  // in the probe
    unsigned long long from = cut - 1 + line;
    if (plan.rules == Rules::Standard) {
      // A line start may stand inside quotes: where both readings of the
      // quoting agree that a record starts, the part starts there; where
      // they do not within the probe, at the line start, taken as outside
      // quotes, which the check confirms when it gets there (Checker).
      const std::size_t n = static_cast<std::size_t>(got) - line;
      if (const std::size_t start = recordstart(probe + line, n, plan.delimiter); start <= n) from += start;
    }
    if (from >= size) break;
    begins[nbegins++] = from;
    after = from + 1;
  }
  if (nbegins == 0) return;

  keys_ = keys;
  plan_ = plan;
  stamp_ = stamp;
  const std::stop_token stop = cancel_.forparts();
  for (std::size_t i = nbegins; i-- > 0;) {
    if (spare_.empty()) spare_.push_back(std::make_unique<Part>(blocksize_, simd_));
    Part& p = *spare_.back();
    p.from = begins[i];
    p.to = i + 1 < nbegins ? begins[i + 1] : kNoLimit;
    p.firstend = p.from;
    p.hasfirst = false;
    p.atbase = p.atrec = nullptr;
    p.failure = nullptr;
    p.progress.records.store(0, std::memory_order_relaxed);
    p.progress.bytes.store(p.from, std::memory_order_relaxed);
    p.progress.size.store(size, std::memory_order_relaxed);
    p.block->attach(fd, in.rawread(), size, p.from, p.to);
    sequential(fd, p.from, p.to);
    try {
      p.thread = std::jthread([&p, this, stop] {
        try {
          p.run(fast_, plan_, stop);
        } catch (...) {
          p.failure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;  // no thread to be had: the caller reads this part itself
    }
    parts_.push_front(std::move(spare_.back()));
    spare_.pop_back();
  }
  if (parts_.empty()) return;
  further_.clear();
  for (const auto& p : parts_) further_.push_back({&p->progress, p->from});
  block.setlimit(parts_.front()->from);
}

Part* Parts::take(const CheckInput& in) {
  assert(!parts_.empty());
  std::unique_ptr<Part> taken = std::move(parts_.front());
  parts_.pop_front();
  further_.erase(further_.begin());
  Part* p = taken.get();
  p->thread.join();
  spare_.push_back(std::move(taken));  // stays whole until the next split
  // Stopped by a cancel(): its answer is the call's, whatever the file.
  if (p->stop.code == kLoopPaused && !p->failure) return p;
  if (!(stampof(in.fd()) == stamp_)) {
    drop();
    return nullptr;
  }
  return p;
}

void Parts::drop() {
  cancel_.stopparts();
  for (auto& p : parts_) {
    p->thread.join();
    spare_.push_back(std::move(p));
  }
  parts_.clear();
  further_.clear();
}

}  // namespace engine
