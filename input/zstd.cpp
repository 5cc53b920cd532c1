// zstd through libzstd's streaming decoder: frame after frame, skippable
// frames skipped, each frame's checksum checked when it has one, and no
// window above kWindowMax.
#include <algorithm>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_nextInputType
#include <zstd.h>
#include <zstd_errors.h>

#include "decoder.h"

namespace input {

namespace {

// The bytes of a block's header, which libzstd's hint adds to a block's own.
constexpr std::size_t kBlockHeader = 3;

static_assert(kWindowMax == 1ull << 27, "the window limit is given to libzstd as a power of two");

class ZstdDecoder final : public Decoder {
 public:
  explicit ZstdDecoder(std::unique_ptr<RawInput> in) : Decoder(std::move(in)), dctx_(ZSTD_createDCtx()) {
    if (!dctx_) throw std::bad_alloc();
    ZSTD_DCtx_setParameter(dctx_.get(), ZSTD_d_windowLogMax, 27);
  }

 private:
  struct Free {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
  };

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

}  // namespace

std::unique_ptr<Decoder> zstddecoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<ZstdDecoder>(std::move(in));
}

}  // namespace input
