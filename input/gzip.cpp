// gzip through ISA-L's inflate, the fastest that Debian packages: member
// after member, each one's CRC-32 and length checked.
#include <algorithm>
#include <cstdint>
#include <isa-l/igzip_lib.h>
#include <limits>
#include <vector>

#include "decoder.h"
#include "pipeline.h"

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

// A place where a gzip member may start: its magic, deflate, and flags
// that some version of the format defines.
bool memberhead(const unsigned char* b) { return b[0] == 0x1f && b[1] == 0x8b && b[2] == 8 && (b[3] & 0xE0) == 0; }

// Decodes the member that starts at raw byte `at` of the file, appending
// its text to `*text` (no more than kUnitMax bytes in all), its CRC-32 and
// length checked; with `text` null the text is decoded into a small buffer
// and dropped, only to find where the member ends (no memory grows with it).
// `region` holds the raw bytes from `base` on; bytes past it are read
// through `read` (when null, the member must end within them).  Returns the
// byte after the member, or 0 when no whole member starts there.
unsigned long long member(const std::string& region, unsigned long long base, unsigned long long at,
                          const RawRead& read, int fd, std::string* text) {
  std::string dropped;  // the buffer the text goes to when it is not kept
  unsigned long long droppedmade = 0;
  std::string& out = text ? *text : dropped;
  auto st = std::make_unique<inflate_state>();
  isal_inflate_init(st.get());
  isal_inflate_reset(st.get());
  st->crc_flag = ISAL_GZIP;
  isal_gzip_header header{};
  std::vector<unsigned char> more;
  unsigned long long in = at;  // where the bytes given next start
  bool headed = false;
  for (;;) {
    const std::uint8_t* from;
    std::size_t avail;
    if (in < base + region.size()) {
      from = reinterpret_cast<const std::uint8_t*>(region.data()) + (in - base);
      avail = static_cast<std::size_t>(base + region.size() - in);
    } else {
      if (!read) return 0;
      more.resize(256 * 1024);
      const long got = readfull(read, fd, more.data(), more.size(), in);
      if (got <= 0) return 0;  // cut short, or the raw read failed
      from = more.data();
      avail = static_cast<std::size_t>(got);
    }
    st->next_in = const_cast<std::uint8_t*>(from);
    st->avail_in = static_cast<std::uint32_t>(std::min<std::size_t>(avail, std::numeric_limits<std::uint32_t>::max()));
    const std::uint32_t given = st->avail_in;
    if (!headed) {
      const int r = isal_read_gzip_header(st.get(), &header);
      if (st->avail_in == given && r != 0) return 0;  // no progress
      in += given - st->avail_in;
      if (r < 0 || (r == 0 && (header.flags & 0xE0) != 0)) return 0;
      headed = r == 0;
      continue;
    }
    const std::size_t made = out.size() + droppedmade;
    while (st->avail_in > 0 || st->block_state != ISAL_BLOCK_FINISH) {
      if (!text) {  // the buffer's text so far is dropped, and counted
        droppedmade += out.size();
        out.clear();
      }
      const std::size_t had = out.size();
      if (had + droppedmade >= kUnitMax) return 0;
      out.resize(std::min<std::size_t>(had + (text ? 1u << 20 : 64u << 10), kUnitMax - droppedmade));
      st->next_out = reinterpret_cast<std::uint8_t*>(out.data() + had);
      st->avail_out = static_cast<std::uint32_t>(out.size() - had);
      const std::uint32_t before = st->avail_in;
      const int r = isal_inflate(st.get());
      out.resize(out.size() - st->avail_out);
      if (r < 0) return 0;
      if (st->block_state == ISAL_BLOCK_FINISH) {
        in += given - st->avail_in;
        return in;
      }
      if (st->avail_in == 0 || (st->avail_in == before && out.size() == had)) break;
    }
    if (st->avail_in == given && out.size() + droppedmade == made) return 0;  // no progress
    in += given - st->avail_in;
  }
}

// What a region's job found: a member that decodes by itself, in raw bytes
// [start, end), its text in the job's.
struct Member {
  unsigned long long start, end;
  std::size_t text, len;
};

// Gzip members whose first byte lies within bytes [from, to) of the file,
// each decoded by itself: at each place where a member may start, tried in
// turn, and straight after each member that decodes.  finish() accepts them
// in a chain from the file's first byte to its last, each where the one
// before ended; a member's magic inside another's data is passed over.  A
// gap, a member that does not decode, bytes after the last member (zeros
// too): the one-thread decoder takes over.
class MemberJob final : public Job {
 public:
  MemberJob(unsigned long long from, unsigned long long to, unsigned long long size,
            std::shared_ptr<unsigned long long> expect)
      : from_(from), to_(to), size_(size), expect_(std::move(expect)) {}

  bool decode(const RawRead& read, int fd, std::string& text, std::string& why, std::shared_ptr<void>&) override {
    // The region, and the few bytes after it that a header starting in it needs.
    std::string raw(static_cast<std::size_t>(std::min<unsigned long long>(size_, to_ + 3) - from_), '\0');
    const long got = readfull(read, fd, raw.data(), raw.size(), from_);
    if (got != static_cast<long>(raw.size())) {
      why = got < 0 ? "a raw read failed" : "the file is shorter than it was";
      return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    for (unsigned long long at = from_; at < to_;) {
      const std::size_t i = static_cast<std::size_t>(at - from_);
      if (i + 4 > raw.size() || !memberhead(b + i)) {
        ++at;
        continue;
      }
      const std::size_t before = text.size();
      const unsigned long long end = member(raw, from_, at, read, fd, &text);
      if (end == 0) {
        text.resize(before);
        ++at;
        continue;
      }
      found_.push_back(Member{at, end, before, text.size() - before});
      at = end;
    }
    return true;
  }

  bool finish(std::string& text, std::string& why) override {
    unsigned long long& expect = *expect_;
    std::string kept;
    for (const Member& m : found_) {
      if (m.start < expect) continue;  // within a member before: a magic in its data
      if (m.start > expect) break;
      kept.append(text, m.text, m.len);
      expect = m.end;
    }
    if (expect < to_ || (to_ == size_ && expect != size_)) {
      why = "a gap between members, or bytes after the last";
      return false;
    }
    text = std::move(kept);
    return true;
  }

 private:
  const unsigned long long from_, to_, size_;
  const std::shared_ptr<unsigned long long> expect_;  // where the next member must start
  std::vector<Member> found_;
};

class MemberPlanner final : public Planner {
 public:
  MemberPlanner(unsigned long long size, std::size_t region)
      : size_(size), region_(region), expect_(std::make_shared<unsigned long long>(0)) {}

  Next next(const RawRead&, int, std::unique_ptr<Job>& job) override {
    if (at_ == size_) return Next::End;
    const unsigned long long to = std::min<unsigned long long>(size_, at_ + region_);
    job = std::make_unique<MemberJob>(at_, to, size_, expect_);
    at_ = to;
    return Next::Job;
  }

 private:
  const unsigned long long size_;
  const std::size_t region_;
  const std::shared_ptr<unsigned long long> expect_;
  unsigned long long at_ = 0;
};

}  // namespace

std::unique_ptr<Planner> gzipmembers(const RawRead& read, int fd, unsigned long long size, std::size_t region) {
  // Worth it when the first member ends within the first region and
  // another starts there: members of a region or less each.
  if (size < 2 * region) return nullptr;
  std::string first(region, '\0');
  if (readfull(read, fd, first.data(), first.size(), 0) != static_cast<long>(first.size())) return nullptr;
  const unsigned long long end = member(first, 0, 0, nullptr, fd, nullptr);
  if (end == 0 || end + 4 > region || !memberhead(reinterpret_cast<const unsigned char*>(first.data()) + end))
    return nullptr;
  return std::make_unique<MemberPlanner>(size, region);
}

std::unique_ptr<Decoder> gzipdecoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<GzipDecoder>(std::move(in));
}

}  // namespace input
