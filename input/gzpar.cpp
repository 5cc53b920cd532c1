// One gzip member of a regular file decoded on several threads: the
// deflate data cut into chunks, each decoded by a worker from the first
// block start found in it (inflate.h), the chunks' text handed out in order
// once each is known to start where the chunk before it ended.  Anything
// else (a member after the first, bytes after it, a header with a CRC of
// its own, corrupt or cut data, a raw read that fails) goes to the
// one-thread decoder from the file's first byte, the text already handed
// out skipped: its answers are the one-thread decoder's by construction.
#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <isa-l/crc.h>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "decoder.h"
#include "inflate.h"
#include "pipeline.h"

namespace input {

namespace {

using inflate::Piece;

// The most text one piece may hold: a chunk of hostile data can decode to a
// thousand times its size; the one-thread decoder takes such a file.
constexpr std::size_t kPieceMost = 256u << 20;

class ParallelGzip final : public Decoder {
 public:
  ParallelGzip(std::unique_ptr<RawInput> in, unsigned long long size, int threads, std::size_t chunk)
      : Decoder(std::move(in)),
        size_(size),
        threads_(std::max(threads, 1)),
        chunk_(std::max<std::size_t>(chunk, 64)),
        follow_(in_->following()) {}
  ~ParallelGzip() override { stopworkers(); }

 private:
  // A piece and the compressed bytes it was decoded from, kept with their
  // room from one chunk to the next.
  struct Slot {
    Piece piece;
    std::vector<unsigned char> bytes;
  };
  // A worker's answer for one chunk.
  struct Job {
    enum State {
      Ready,   // the piece starts where the one before ended, its text whole
      Redo,    // it does not, or no start was found: the reader decodes from there
      Failed,  // a raw read failed or threw, memory ran out, or the data is invalid
    };
    State state = Failed;
    std::unique_ptr<Slot> slot;
    std::uint32_t crc = 0;  // of the piece's text, when Ready
  };

  // How far the text is known, for the workers to go on from: the chunk
  // in which the next piece starts (chunks_ after the stream's end), its
  // first bit, and the last 32 KiB of text before it.
  struct Frontier {
    std::size_t chunk = 0;
    std::uint64_t pos = 0;
    std::vector<unsigned char> window;
  };

  long run(char* out, std::size_t cap, std::size_t& done) override {
    while (done < cap) {
      if (seq_) return fromseq(out, cap, done);
      if (cur_ && curat_ < cur_->piece.text.len) {
        const std::size_t n = std::min(cap - done, cur_->piece.text.len - curat_);
        std::memcpy(out + done, cur_->piece.text.p.get() + curat_, n);
        curat_ += n;
        done += n;
        handed_ += n;
        continue;
      }
      if (finished_) {
        ended_ = true;
        return 0;
      }
      bool next = false;
      try {
        next = nextpiece();
      } catch (...) {
        // A raw read that threw or memory that ran out: the one-thread
        // decoder meets it again at its own place, or not at all.
      }
      if (!next) fallback();
    }
    return 0;
  }

  // ---- the one-thread decoder ----

  // Hands the rest to the one-thread decoder from the first byte on.
  void fallback() {
    stopworkers();
    // Its raw reads go through ours, so that a raw read given later is its.
    seq_ = gzipdecoder(in_->fromstart());
    skip_ = handed_;
  }

  long fromseq(char* out, std::size_t cap, std::size_t& done) {
    while (skip_ > 0) {
      char sink[16 * 1024];
      const long got = seq_->decode(sink, static_cast<std::size_t>(std::min<std::uint64_t>(skip_, sizeof sink)));
      if (got <= 0) return seqend(got);
      skip_ -= static_cast<std::uint64_t>(got);
    }
    while (done < cap) {
      const long got = seq_->decode(out + done, cap - done);
      if (got <= 0) return seqend(got);
      done += static_cast<std::size_t>(got);
    }
    return 0;
  }

  long seqend(long got) {
    if (got == 0) {
      ended_ = true;
      return 0;
    }
    reason_ = seq_->reason();
    return got;
  }

  // ---- the member's header and the chunks ----

  // Reads the member's header: false when this decoder does not take the
  // file (the one-thread decoder then does).
  bool header() {
    std::vector<unsigned char> h(static_cast<std::size_t>(std::min<unsigned long long>(size_, 64 * 1024)));
    if (readfull(follow_, in_->fd(), h.data(), h.size(), 0) != static_cast<long>(h.size()) || h.size() < 18)
      return false;
    if (h[0] != 0x1f || h[1] != 0x8b || h[2] != 8) return false;
    const unsigned flags = h[3];
    if ((flags & 0xE2) != 0) return false;  // undefined flags, or a CRC of the header
    std::size_t at = 10;
    if (flags & 4) {
      at += 2 + (h[10] | static_cast<std::size_t>(h[11]) << 8);
    }
    for (const unsigned f : {8u, 16u}) {
      if (!(flags & f)) continue;
      while (at < h.size() && h[at] != 0) ++at;
      ++at;
    }
    if (at + 8 >= h.size()) return false;
    deflate_ = at;
    chunks_ = static_cast<std::size_t>((size_ - deflate_ + chunk_ - 1) / chunk_);
    return true;
  }

  // The bit where chunk k begins (k == chunks_: the file's end).
  std::uint64_t cut(std::size_t k) const {
    return (std::min<std::uint64_t>(deflate_ + std::uint64_t{chunk_} * k, size_)) * 8;
  }

  // The file's bytes [lo, hi) into `into`; false when the raw read fails.
  bool readspan(std::uint64_t lo, std::uint64_t hi, std::vector<unsigned char>& into) {
    into.resize(static_cast<std::size_t>(hi - lo));
    return readfull(follow_, in_->fd(), into.data(), into.size(), lo) == static_cast<long>(into.size());
  }

  // Decodes from bit `start` (absolute) to the first accepted boundary at
  // or after `stop` into `slot`, from the file's bytes read from byte `lo`
  // on (`lo` <= start / 8), more read until they are enough; positions in
  // the piece absolute.  `read`: slot.bytes holds them already.  `known`:
  // the window before is window[0, windowlen).  `next`: the first block
  // start found at or after `stop` (0: not known).  False when a raw read
  // fails.
  bool decodefrom(std::uint64_t lo, std::uint64_t start, std::uint64_t stop, bool known,
                  const unsigned char* window, std::size_t windowlen, Slot& slot, bool read = false,
                  std::uint64_t next = 0) {
    std::uint64_t hi = read ? lo + slot.bytes.size() : std::min<std::uint64_t>(size_, lo + 2 * std::uint64_t{chunk_} + 4096);
    for (;;) {
      if (!read && !readspan(lo, hi, slot.bytes)) return false;
      read = false;
      const inflate::Span span{slot.bytes.data(), slot.bytes.size(), hi == size_};
      Piece& p = slot.piece;
      inflate::decode(span, start - lo * 8, stop - lo * 8, known, window, windowlen, kPieceMost, p,
                      next > lo * 8 ? next - lo * 8 : 0);
      if (p.outcome != Piece::NeedMore) {
        p.start += lo * 8;
        p.end += lo * 8;
        return true;
      }
      hi = std::min<std::uint64_t>(size_, lo + 2 * (hi - lo));
    }
  }

  // The first block start found in chunk k (absolute), found once by
  // whichever job looks first: inflate::kNone when there is none, kMore
  // when `span` (the file's bytes from byte lo on) cannot tell.
  std::uint64_t startof(std::size_t k, const inflate::Span& span, std::uint64_t lo) {
    {
      const std::lock_guard lock(mu_);
      if (const auto it = starts_.find(k); it != starts_.end()) return it->second;
    }
    const std::uint64_t rel = inflate::findblock(span, cut(k) - lo * 8, cut(k + 1) - lo * 8);
    if (rel == inflate::kMore) return rel;
    const std::uint64_t at = rel == inflate::kNone ? rel : lo * 8 + rel;
    const std::lock_guard lock(mu_);
    starts_.emplace(k, at);
    return at;
  }

  // A slot from those handed back, or a new one.
  std::unique_ptr<Slot> newslot() {
    {
      const std::lock_guard lock(mu_);
      if (!pool_.empty()) {
        std::unique_ptr<Slot> s = std::move(pool_.back());
        pool_.pop_back();
        return s;
      }
    }
    return std::make_unique<Slot>();
  }

  // A worker's job: chunk k from the first block start found in it,
  // decoded, then its text made whole once the frontier reaches it.
  Job work(std::size_t k) {
    Job job;
    bool found = false;
    try {
      job.slot = newslot();
      Slot& slot = *job.slot;
      slot.piece.outcome = Piece::Bad;
      // The chunk and the next, read once: its start, where it ends, and
      // the next one's start found in them.
      const std::uint64_t lo = cut(k) / 8;
      const std::uint64_t hi = std::min<std::uint64_t>(size_, lo + 2 * std::uint64_t{chunk_} + 4096);
      if (!readspan(lo, hi, slot.bytes)) return job;
      const inflate::Span span{slot.bytes.data(), slot.bytes.size(), hi == size_};
      const std::uint64_t at = k == 0 ? cut(0) : startof(k, span, lo);
      if (at < inflate::kMore) {
        const std::uint64_t next = k + 1 < chunks_ ? startof(k + 1, span, lo) : inflate::kNone;
        if (!decodefrom(lo, at, cut(k + 1), k == 0, nullptr, 0, slot, true, next < inflate::kMore ? next : 0))
          return job;
        found = true;
      }
    } catch (...) {
      return job;  // the one-thread decoder meets it again, or not
    }
    const Piece& p = job.slot->piece;
    const bool decoded = found && (p.outcome == Piece::Reached || p.outcome == Piece::StreamEnd);
    // Wait for the frontier to reach chunk k; a chunk it passes over is
    // not wanted.
    std::vector<unsigned char> window;
    {
      std::unique_lock lock(mu_);
      tofrontier_.wait(lock, [&] { return stop_ || front_.chunk >= k; });
      if (stop_ || front_.chunk > k) {
        job.state = Job::Failed;
        return job;
      }
      job.state = Job::Redo;
      if (!decoded || p.start != front_.pos) return job;
      window = front_.window;  // only this job moves the frontier on from here
    }
    try {
      job.state = Job::Failed;
      if (!advance(window, p)) return job;
      unsigned char* const t = job.slot->piece.text.p.get();
      if (!inflate::resolve(p, window.data(), window.size(), 0, p.text.len, t)) return job;
      job.slot->piece.hasalt = false;
      job.crc = crc32_gzip_refl(0, t, p.text.len);
      job.state = Job::Ready;
    } catch (...) {
    }
    return job;
  }

  // Moves the frontier on past piece p, which starts at it; `window` the
  // frontier's.  False when its text is invalid (the frontier stays).
  bool advance(const std::vector<unsigned char>& window, const Piece& p) {
    Frontier next;
    next.pos = p.end;
    next.chunk = p.outcome == Piece::StreamEnd ? chunks_ : chunkof(p.end);
    const std::size_t n = p.text.len, tail = std::min(n, inflate::kWindow);
    const std::size_t keep = std::min(window.size(), inflate::kWindow - tail);
    next.window.resize(keep + tail);
    if (keep > 0) std::memcpy(next.window.data(), window.data() + window.size() - keep, keep);
    if (!inflate::resolve(p, window.data(), window.size(), n - tail, n, next.window.data() + keep)) return false;
    {
      const std::lock_guard lock(mu_);
      front_ = std::move(next);
    }
    tofrontier_.notify_all();
    return true;
  }

  // The chunk in which bit `pos` lies.
  std::size_t chunkof(std::uint64_t pos) const {
    return std::min(chunks_, static_cast<std::size_t>((pos / 8 - deflate_) / chunk_));
  }

  // ---- the workers ----

  void startworkers() {
    for (int i = 0; i < threads_; ++i) {
      try {
        workers_.emplace_back([this] { worker(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  void stopworkers() {
    {
      const std::lock_guard lock(mu_);
      stop_ = true;
    }
    towork_.notify_all();
    tofrontier_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  void worker() {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(mu_);
        towork_.wait(lock, [this] { return stop_ || (given_ < chunks_ && given_ < want_ + ahead()); });
        if (stop_) return;
        k = given_++;
      }
      Job job = work(k);
      {
        const std::lock_guard lock(mu_);
        if (k >= want_) done_.emplace(k, std::move(job));
      }
      toreader_.notify_one();
    }
  }

  // Chunks decoded or under way beyond the one the reader waits for.
  std::size_t ahead() const { return static_cast<std::size_t>(threads_) + 1; }

  // The job for chunk k, decoded by a worker (or here when no worker runs).
  Job take(std::size_t k) {
    if (workers_.empty()) return work(k);
    std::unique_lock lock(mu_);
    want_ = k;
    for (auto it = done_.begin(); it != done_.end() && it->first < k;) it = done_.erase(it);
    if (given_ < k) given_ = k;
    towork_.notify_all();
    toreader_.wait(lock, [&] { return done_.count(k) != 0; });
    Job job = std::move(done_[k]);
    done_.erase(k);
    return job;
  }

  // ---- the reader: pieces in order ----

  // Makes the next piece's text current; false when the one-thread
  // decoder must take over.
  bool nextpiece() {
    if (cur_) {
      const std::lock_guard lock(mu_);
      pool_.push_back(std::move(cur_));
    }
    curat_ = 0;
    if (!begun_) {
      begun_ = true;
      if (!header()) return false;
      pos_ = cut(0);
      front_.pos = pos_;
      startworkers();
    }
    // The chunk in which the frontier lies; its job starts there when its
    // block start was found rightly.
    const std::size_t k = chunkof(pos_);
    if (k >= chunks_) return false;
    Job job = take(k);
    if (job.state == Job::Failed) return false;
    if (job.state == Job::Redo) {
      // Decoded again from the end of the piece before, whose window the
      // frontier holds (no worker moves it on meanwhile).
      std::vector<unsigned char> window;
      {
        const std::lock_guard lock(mu_);
        window = front_.window;
      }
      Piece& p = job.slot->piece;
      if (!decodefrom(pos_ / 8, pos_, std::max(cut(k + 1), pos_ + 1), true, window.data(), window.size(), *job.slot))
        return false;
      if (p.outcome != Piece::Reached && p.outcome != Piece::StreamEnd) return false;
      if (!advance(window, p)) return false;
      job.crc = crc32_gzip_refl(0, p.text.p.get(), p.text.len);
    }
    const Piece& p = job.slot->piece;
    crc_ = inflate::crc32combine(crc_, job.crc, p.text.len);
    total_ += p.text.len;
    pos_ = p.end;
    const bool end = p.outcome == Piece::StreamEnd;
    cur_ = std::move(job.slot);
    if (end) return trailer();
    return true;
  }

  // The member's trailer after the last piece, and the file's end right
  // after it: false when either is not so.
  bool trailer() {
    stopworkers();
    const std::uint64_t at = (pos_ + 7) / 8;
    unsigned char t[9];
    if (at + 8 != size_ || readfull(follow_, in_->fd(), t, sizeof t, at) != 8) return false;
    const auto le = [&](int i) {
      return static_cast<std::uint32_t>(t[i] | t[i + 1] << 8 | t[i + 2] << 16 | static_cast<std::uint32_t>(t[i + 3]) << 24);
    };
    if (le(0) != crc_ || le(4) != static_cast<std::uint32_t>(total_)) return false;
    finished_ = true;
    return true;
  }

  const unsigned long long size_;
  const int threads_;
  const std::size_t chunk_;  // compressed bytes per chunk
  const RawRead follow_;     // the raw read of any thread, as setread() last left it

  // The reader's.
  bool begun_ = false, finished_ = false;
  std::uint64_t deflate_ = 0;  // the deflate data's first byte
  std::size_t chunks_ = 0;
  std::uint64_t pos_ = 0;      // the block boundary the next piece starts at, the text before handed out
  std::uint64_t total_ = 0, handed_ = 0;
  std::uint32_t crc_ = 0;
  std::unique_ptr<Slot> cur_;  // the piece whose text is handed out
  std::size_t curat_ = 0;      // how far
  std::unique_ptr<Decoder> seq_;  // the one-thread decoder once it took over
  std::uint64_t skip_ = 0;        // text it gives again, to be skipped

  // Under mu_: the next chunk for a worker, the one the reader waits for,
  // jobs done and not yet taken, slots handed back, block starts found,
  // the frontier, the stop.
  std::mutex mu_;
  std::condition_variable towork_, toreader_, tofrontier_;
  std::size_t given_ = 0, want_ = 0;
  std::map<std::size_t, Job> done_;
  std::vector<std::unique_ptr<Slot>> pool_;  // slots to use again
  std::map<std::size_t, std::uint64_t> starts_;  // startof() by chunk
  Frontier front_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<Decoder> gzipparallel(std::unique_ptr<RawInput> in, unsigned long long size, int threads,
                                      std::size_t chunk) {
  return std::make_unique<ParallelGzip>(std::move(in), size, threads, chunk);
}

}  // namespace input
