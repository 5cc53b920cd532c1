// zstd through libzstd's streaming decoder: frame after frame, skippable
// frames skipped, each frame's checksum checked when it has one, and no
// window above kWindowMax.
#include <algorithm>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_nextInputType
#include <zstd.h>
#include <zstd_errors.h>

#include "decoder.h"
#include "pipeline.h"

namespace input {

namespace {

// The bytes of a block's header, which libzstd's hint adds to a block's own.
constexpr std::size_t kBlockHeader = 3;

struct Free {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

static_assert(kWindowMax == 1ull << 27, "the window limit is given to libzstd as a power of two");

class ZstdDecoder final : public Decoder {
 public:
  explicit ZstdDecoder(std::unique_ptr<RawInput> in) : Decoder(std::move(in)), dctx_(ZSTD_createDCtx()) {
    if (!dctx_) throw std::bad_alloc();
    ZSTD_DCtx_setParameter(dctx_.get(), ZSTD_d_windowLogMax, 27);
  }

 private:
  // libzstd hands out nothing of a call that fails: the text it flushed in
  // that call before the failure is lost.  So that the text before a failure
  // depends on the data alone, not on how many raw bytes are at hand, no
  // call both hands out text and decodes further: text still held from a
  // block decoded before is flushed by a call given no input, and each call
  // with input is given no more than the rest of the part it is decoding
  // (a frame header, a block header, a block, the checksum), never the
  // header of the block after it that libzstd's hint adds.
  long run(char* out, std::size_t cap, std::size_t& done) override {
    ZSTD_outBuffer ob{out, cap, done};
    while (ob.pos < cap) {
      if (held_) {
        ZSTD_inBuffer none{nullptr, 0, 0};
        const std::size_t r = ZSTD_decompressStream(dctx_.get(), &ob, &none);
        if (ZSTD_isError(r)) {  // not for a flush; kept as a failure all the same
          done = ob.pos;
          return badmsg(std::string("corrupt zstd data (") + ZSTD_getErrorName(r) + ")");
        }
        hint_ = r;
        held_ = ob.pos == cap;  // more may be held when the output is full
        continue;
      }
      if (const long r = fill(); r < 0) {
        done = ob.pos;
        return r;
      }
      if (eof_ && in_->avail() == 0 && hint_ == 0) {
        ended_ = true;  // at a frame's end, all of it flushed
        break;
      }
      std::size_t part = hint_ == 0 ? 1 : hint_;  // at a frame's end, the next frame's first byte
      if (ZSTD_nextInputType(dctx_.get()) == ZSTDnit_block && part > kBlockHeader)
        part -= kBlockHeader;
      ZSTD_inBuffer ib{in_->data(), std::min(in_->avail(), part), 0};
      const std::size_t before = ob.pos;
      hint_ = ZSTD_decompressStream(dctx_.get(), &ob, &ib);
      in_->take(ib.pos);
      if (ZSTD_isError(hint_)) {
        done = ob.pos;
        if (ZSTD_getErrorCode(hint_) == ZSTD_error_frameParameter_windowTooLarge)
          return badmsg("zstd frame needs a window larger than 128 MiB");
        return badmsg(std::string("corrupt zstd data (") + ZSTD_getErrorName(hint_) + ")");
      }
      held_ = ob.pos == cap;
      if (eof_ && ib.pos == 0 && ob.pos == before && hint_ != 0) {
        done = ob.pos;
        return badmsg("truncated zstd data");
      }
    }
    done = ob.pos;
    return 0;
  }

  std::unique_ptr<ZSTD_DCtx, Free> dctx_;
  std::size_t hint_ = 1;  // of the last call: 0 when a frame has ended, all of it flushed
  bool held_ = false;     // the last call filled the output: libzstd may hold more text
};

// One frame, decoded whole on a worker: its raw bytes [from, to) must be
// exactly one frame, its text at most `most` bytes (its blocks' most).
class FrameJob final : public Job {
 public:
  FrameJob(unsigned long long from, unsigned long long to, std::size_t most) : from_(from), to_(to), most_(most) {}

  bool decode(const RawRead& read, int fd, std::string& text, std::string& why, std::shared_ptr<void>& keep) override {
    std::string raw(static_cast<std::size_t>(to_ - from_), '\0');
    const long got = readfull(read, fd, raw.data(), raw.size(), from_);
    if (got != static_cast<long>(raw.size())) {
      why = got < 0 ? "a raw read failed" : "the file is shorter than its frames";
      return false;
    }
    // One context for every frame of a worker: its window's memory is
    // allocated and written once.
    if (!keep) {
      std::shared_ptr<ZSTD_DCtx> made(ZSTD_createDCtx(), ZSTD_freeDCtx);
      if (!made) throw std::bad_alloc();
      ZSTD_DCtx_setParameter(made.get(), ZSTD_d_windowLogMax, 27);
      // Straight into the text, which holds the whole frame: no window of
      // the context's own, and no copy from it.
      ZSTD_DCtx_setParameter(made.get(), ZSTD_d_stableOutBuffer, 1);
      keep = made;
    }
    ZSTD_DCtx* const dctx = static_cast<ZSTD_DCtx*>(keep.get());
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
    text.resize(most_);
    ZSTD_inBuffer ib{raw.data(), raw.size(), 0};
    ZSTD_outBuffer ob{text.data(), text.size(), 0};
    std::size_t r = 1, before;
    do {
      before = ib.pos + ob.pos;
      r = ZSTD_decompressStream(dctx, &ob, &ib);
    } while (!ZSTD_isError(r) && r != 0 && ib.pos + ob.pos > before);
    if (ZSTD_isError(r) || r != 0 || ib.pos != ib.size) {
      why = ZSTD_isError(r) ? ZSTD_getErrorName(r) : "not one whole frame";
      return false;
    }
    text.resize(ob.pos);
    return true;
  }

 private:
  const unsigned long long from_, to_;
  const std::size_t most_;
};

// zstd's frames, one job each, found by walking the headers of the frames
// and of their blocks; skippable frames are stepped over.  Anything the
// walk does not expect (a frame cut short, a reserved block type, bytes
// that are no frame, a window or a frame's text over the limits) is left
// to the one-thread decoder, from the frame it is in on.
class FramePlanner final : public Planner {
 public:
  explicit FramePlanner(unsigned long long size) : size_(size) {}

  Next next(const RawRead& read, int fd, std::unique_ptr<Job>& job) override {
    for (;;) {
      if (at_ == size_) return Next::End;
      unsigned char head[ZSTD_FRAMEHEADERSIZE_MAX];
      const long got = readfull(read, fd, head, std::min<unsigned long long>(sizeof head, size_ - at_), at_);
      if (got < 8) return Next::Alone;
      const std::size_t n = static_cast<std::size_t>(got);
      if ((head[0] & 0xF0) == 0x50 && head[1] == 0x2A && head[2] == 0x4D && head[3] == 0x18) {
        const unsigned long long skip = 8ull + (head[4] | head[5] << 8 | head[6] << 16 | static_cast<unsigned long long>(head[7]) << 24);
        if (skip > size_ - at_) return Next::Alone;
        at_ += skip;
        continue;
      }
      ZSTD_frameHeader fh{};
      if (ZSTD_getFrameHeader(&fh, head, n) != 0 || fh.frameType != ZSTD_frame || fh.windowSize > kWindowMax)
        return Next::Alone;
      unsigned long long end = at_ + fh.headerSize, most = 0;
      for (bool last = false; !last;) {
        unsigned char b[kBlockHeader];
        if (end > size_ || readfull(read, fd, b, sizeof b, end) != kBlockHeader) return Next::Alone;
        const unsigned bh = b[0] | b[1] << 8 | static_cast<unsigned>(b[2]) << 16;
        last = (bh & 1) != 0;
        const unsigned type = bh >> 1 & 3, bytes = bh >> 3;
        if (type == 3) return Next::Alone;
        end += kBlockHeader + (type == 1 ? 1 : bytes);
        most += type == 2 ? ZSTD_BLOCKSIZE_MAX : bytes;  // a compressed block's text, or a raw or RLE block's
      }
      if (fh.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN) most = std::min<unsigned long long>(most, fh.frameContentSize);
      if (most > kUnitMax) return Next::Alone;
      if (fh.checksumFlag) end += 4;
      if (end > size_) return Next::Alone;
      job = std::make_unique<FrameJob>(at_, end, static_cast<std::size_t>(most));
      at_ = end;
      return Next::Job;
    }
  }

 private:
  const unsigned long long size_;
  unsigned long long at_ = 0;  // where the next frame starts
};

}  // namespace

std::unique_ptr<Planner> zstdframes(const RawRead& read, int fd, unsigned long long size) {
  // Worth it only with a second frame after the first.
  FramePlanner probe(size);
  std::unique_ptr<Job> job;
  if (probe.next(read, fd, job) != Planner::Next::Job || probe.next(read, fd, job) != Planner::Next::Job)
    return nullptr;
  return std::make_unique<FramePlanner>(size);
}

std::unique_ptr<Decoder> zstddecoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<ZstdDecoder>(std::move(in));
}

}  // namespace input
