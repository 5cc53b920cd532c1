// bzip2 through libbz2: stream after stream, each block's and each stream's
// CRC checked.
#include <bzlib.h>
#include <climits>

#include "decoder.h"

namespace input {

namespace {

class Bzip2Decoder final : public Decoder {
 public:
  explicit Bzip2Decoder(std::unique_ptr<RawInput> in) : Decoder(std::move(in)) { start(); }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&st_); }

 private:
  void start() {
    st_ = bz_stream{};
    if (BZ2_bzDecompressInit(&st_, 0, 0) != BZ_OK) throw std::bad_alloc();
  }

  long run(char* out, std::size_t cap, std::size_t& done) override {
    while (done < cap) {
      if (const long r = fill(); r < 0) return r;
      if (streamend_) {
        if (in_->avail() == 0) {
          ended_ = true;  // a stream's end is the only clean end
          return 0;
        }
        // Another stream follows: the bytes after one must be bzip2 too.
        BZ2_bzDecompressEnd(&st_);
        start();
        streamend_ = false;
        later_ = true;
      }
      const std::size_t inbytes = std::min<std::size_t>(in_->avail(), UINT_MAX);
      const std::size_t room = std::min<std::size_t>(cap - done, UINT_MAX);
      st_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in_->data()));
      st_.avail_in = static_cast<unsigned>(inbytes);
      st_.next_out = out + done;
      st_.avail_out = static_cast<unsigned>(room);
      const int r = BZ2_bzDecompress(&st_);
      const std::size_t took = inbytes - st_.avail_in, made = room - st_.avail_out;
      in_->take(took);
      done += made;
      if (r == BZ_STREAM_END) {
        streamend_ = true;
      } else if (r == BZ_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (r == BZ_DATA_ERROR_MAGIC) {
        return badmsg(later_ ? "corrupt bzip2 data (bytes after the last stream are not bzip2)"
                             : "corrupt bzip2 data (bad header)");
      } else if (r != BZ_OK) {
        return badmsg("corrupt bzip2 data (the data or its CRC is wrong)");
      } else if (eof_ && took == 0 && made == 0) {
        return badmsg("truncated bzip2 data");
      }
    }
    return 0;
  }

  bz_stream st_{};
  bool streamend_ = false;  // the stream under way has ended
  bool later_ = false;      // a stream has ended: this one follows it
};

}  // namespace

std::unique_ptr<Decoder> bzip2decoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<Bzip2Decoder>(std::move(in));
}

}  // namespace input
