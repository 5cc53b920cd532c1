// zstd through libzstd's streaming decoder: frame after frame, skippable
// frames skipped, each frame's checksum checked when it has one, and no
// window above kWindowMax.
#include <zstd.h>
#include <zstd_errors.h>

#include "decoder.h"

namespace input {

namespace {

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

  long run(char* out, std::size_t cap, std::size_t& done) override {
    ZSTD_outBuffer ob{out, cap, done};
    while (ob.pos < cap) {
      if (const long r = fill(); r < 0) {
        done = ob.pos;
        return r;
      }
      if (eof_ && in_->avail() == 0 && hint_ == 0) {
        ended_ = true;  // at a frame's end, all of it flushed
        break;
      }
      ZSTD_inBuffer ib{in_->data(), in_->avail(), 0};
      const std::size_t before = ob.pos;
      hint_ = ZSTD_decompressStream(dctx_.get(), &ob, &ib);
      in_->take(ib.pos);
      if (ZSTD_isError(hint_)) {
        done = ob.pos;
        if (ZSTD_getErrorCode(hint_) == ZSTD_error_frameParameter_windowTooLarge)
          return badmsg("zstd frame needs a window larger than 128 MiB");
        return badmsg(std::string("corrupt zstd data (") + ZSTD_getErrorName(hint_) + ")");
      }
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
};

}  // namespace

std::unique_ptr<Decoder> zstddecoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<ZstdDecoder>(std::move(in));
}

}  // namespace input
