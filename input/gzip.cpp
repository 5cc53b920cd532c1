// gzip through ISA-L's inflate, the fastest that Debian packages: member
// after member, each one's CRC-32 and length checked.
#include <algorithm>
#include <cstdint>
#include <isa-l/igzip_lib.h>
#include <limits>

#include "decoder.h"

namespace input {

namespace {

class GzipDecoder final : public Decoder {
 public:
  explicit GzipDecoder(std::unique_ptr<RawInput> in) : Decoder(std::move(in)), st_(new inflate_state()) {
    isal_inflate_init(st_.get());
    newmember();
  }

 private:
  long run(char* out, std::size_t cap, std::size_t& done) override {
    inflate_state& st = *st_;
    while (done < cap) {
      if (const long r = fill(); r < 0) return r;
      if (st.block_state == ISAL_BLOCK_FINISH) {
        if (in_->avail() == 0) {
          ended_ = true;  // a member's end is the only clean end
          return 0;
        }
        // Zero bytes after the last member (a tape's or a disk's padding)
        // are skipped to the end, as gzip skips them; anything after them
        // is no gzip member.
        if (padded_ || in_->data()[0] == 0) {
          padded_ = true;
          const unsigned char* const at = in_->data();
          const std::size_t zeros = static_cast<std::size_t>(std::find_if(at, at + in_->avail(), [](unsigned char b) { return b != 0; }) - at);
          const bool more = zeros < in_->avail();
          in_->take(zeros);
          if (more) return badmsg("corrupt gzip data (bytes after the last member are not gzip)");
          continue;
        }
        // Another member follows: the bytes after one must be gzip too.
        if (in_->data()[0] != 0x1f) return badmsg("corrupt gzip data (bytes after the last member are not gzip)");
        newmember();
        later_ = true;
      }
      if (eof_ && in_->avail() == 0 && st.wrapper_flag == 0) return badmsg("truncated gzip data");
      constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
      const std::size_t inbytes = std::min(in_->avail(), kMax), room = std::min(cap - done, kMax);
      st.next_in = const_cast<std::uint8_t*>(in_->data());
      st.avail_in = static_cast<std::uint32_t>(inbytes);
      if (st.wrapper_flag == 0) {
        // The member's header, parsed here with a record of it that lasts
        // from call to call: a header cut across two reads keeps its flags.
        const int r = isal_read_gzip_header(&st, &header_);
        in_->take(inbytes - st.avail_in);
        if (r < 0) return failure(r);
        // Flags no version of the format defines, as gzip itself refuses them.
        if (r == 0 && (header_.flags & 0xE0) != 0) return badmsg("corrupt gzip data (bad header)");
        continue;  // the header is whole, or every byte at hand was taken
      }
      st.next_out = reinterpret_cast<std::uint8_t*>(out + done);
      st.avail_out = static_cast<std::uint32_t>(room);
      const int r = isal_inflate(&st);
      const std::size_t took = inbytes - st.avail_in, made = room - st.avail_out;
      in_->take(took);
      done += made;
      if (r < 0) return failure(r);
      if (eof_ && took == 0 && made == 0 && st.block_state != ISAL_BLOCK_FINISH)
        return badmsg("truncated gzip data");
    }
    return 0;
  }

  void newmember() {
    isal_inflate_reset(st_.get());
    st_->crc_flag = ISAL_GZIP;
    header_ = isal_gzip_header{};  // no buffers: names, comments and extra fields are skipped
  }

  long failure(int r) {
    switch (r) {
      case ISAL_INVALID_WRAPPER:
        return badmsg(later_ ? "corrupt gzip data (bytes after the last member are not gzip)"
                             : "corrupt gzip data (bad header)");
      case ISAL_UNSUPPORTED_METHOD: return badmsg("corrupt gzip data (unknown compression method)");
      case ISAL_INCORRECT_CHECKSUM: return badmsg("corrupt gzip data (CRC or length mismatch)");
      default: return badmsg("corrupt gzip data (invalid deflate data)");
    }
  }

  std::unique_ptr<inflate_state> st_;
  isal_gzip_header header_{};
  bool later_ = false;  // a member has ended: this one follows it
  bool padded_ = false;  // zero bytes came after the last member
};

}  // namespace

std::unique_ptr<Decoder> gzipdecoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<GzipDecoder>(std::move(in));
}

}  // namespace input
