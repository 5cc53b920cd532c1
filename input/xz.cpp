// xz through liblzma: stream after stream, with the padding between them,
// each block's check verified, and no dictionary above kWindowMax.  On
// several threads, liblzma's own threaded decoder decodes the blocks whose
// sizes their headers give (as xz -T writes them) at once, and the others
// on the calling thread, handing out the same text and failures.
#include <lzma.h>

#include "decoder.h"

namespace input {

namespace {

class XzDecoder final : public Decoder {
 public:
  XzDecoder(std::unique_ptr<RawInput> in, int threads) : Decoder(std::move(in)) {
    // The dictionary and the decoder's own tables, a few hundred KiB.
    constexpr std::uint64_t kLimit = kWindowMax + (1u << 20);
    if (threads <= 1) {
      if (lzma_stream_decoder(&st_, kLimit, LZMA_CONCATENATED) != LZMA_OK) throw std::bad_alloc();
      return;
    }
    lzma_mt mt{};
    mt.flags = LZMA_CONCATENATED;  // and not LZMA_FAIL_FAST: the text before a failure first
    mt.threads = static_cast<std::uint32_t>(threads);
    mt.memlimit_threading = kThreadingMax;
    mt.memlimit_stop = kLimit;
    if (lzma_stream_decoder_mt(&st_, &mt) != LZMA_OK) throw std::bad_alloc();
  }
  ~XzDecoder() override { lzma_end(&st_); }

 private:
  long run(char* out, std::size_t cap, std::size_t& done) override {
    while (done < cap) {
      if (const long r = fill(); r < 0) return r;
      st_.next_in = in_->data();
      st_.avail_in = in_->avail();
      st_.next_out = reinterpret_cast<std::uint8_t*>(out + done);
      st_.avail_out = cap - done;
      const lzma_ret r = lzma_code(&st_, eof_ ? LZMA_FINISH : LZMA_RUN);
      in_->take(in_->avail() - st_.avail_in);
      done = cap - st_.avail_out;
      switch (r) {
        case LZMA_OK: break;
        case LZMA_STREAM_END: ended_ = true; return 0;
        case LZMA_BUF_ERROR: return badmsg("truncated xz data");  // at the end, no progress
        case LZMA_MEMLIMIT_ERROR: return badmsg("xz data needs a dictionary larger than 128 MiB");
        case LZMA_MEM_ERROR: throw std::bad_alloc();
        case LZMA_DATA_ERROR: return badmsg("corrupt xz data (the data or its check is wrong)");
        case LZMA_FORMAT_ERROR: return badmsg("corrupt xz data (not an xz stream)");
        default: return badmsg("corrupt xz data (unsupported options)");
      }
    }
    return 0;
  }

  lzma_stream st_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<Decoder> xzdecoder(std::unique_ptr<RawInput> in) { return std::make_unique<XzDecoder>(std::move(in), 1); }

std::unique_ptr<Decoder> xzdecoder(std::unique_ptr<RawInput> in, int threads) {
  return std::make_unique<XzDecoder>(std::move(in), threads);
}

}  // namespace input
