// bzip2 through libbz2: stream after stream, each block's and each stream's
// CRC checked.
#include <algorithm>
#include <bzlib.h>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "decoder.h"
#include "pipeline.h"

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

// The 48-bit magics that open a block and end a stream, at any bit offset.
constexpr std::uint64_t kBlockMagic = 0x314159265359, kEndMagic = 0x177245385090;
constexpr std::uint64_t kMagicMask = (1ull << 48) - 1;
// Raw bytes of one block at most: 900 000 bytes of text, and a little more
// for text that does not compress, with room to spare.
constexpr std::size_t kBlockBytesMax = 1200 * 1024;

// The bits of raw bytes, the first at the top of each byte.
class Bits {
 public:
  explicit Bits(const std::string& b) : b_(b) {}
  // n <= 57 bits from bit `at` on; bits past the end are zeros.
  std::uint64_t get(std::uint64_t at, unsigned n) const {
    std::uint64_t v = 0;
    const std::size_t byte = static_cast<std::size_t>(at >> 3);
    for (std::size_t i = 0; i < 8; ++i)
      v = v << 8 | (byte + i < b_.size() ? static_cast<unsigned char>(b_[byte + i]) : 0u);
    return (v << (at & 7)) >> (64 - n);
  }
  std::uint64_t size() const { return static_cast<std::uint64_t>(b_.size()) * 8; }

 private:
  const std::string& b_;
};

// Bits appended one field at a time, the first at the top of each byte.
struct BitWriter {
  std::string out;
  std::uint64_t acc = 0;
  unsigned have = 0;
  void put(std::uint64_t v, unsigned n) {  // n <= 32
    acc = acc << n | (v & ((1ull << n) - 1));
    have += n;
    while (have >= 8) {
      have -= 8;
      out += static_cast<char>(acc >> have);
    }
  }
  void flush() {
    if (have > 0) out += static_cast<char>(acc << (8 - have));
    have = 0;
  }
};

// libbz2's memory for a worker, kept from block to block: the few
// allocations of a block's decoding (its tables, some MiB) are handed back
// here and reused by the next block, not returned to the system and
// faulted in again.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const auto& [bytes, p] : free_) std::free(p);
  }
  static void* take(void* arena, int items, int size) {
    auto& free = static_cast<Arena*>(arena)->free_;
    const std::size_t bytes = static_cast<std::size_t>(items) * static_cast<std::size_t>(size);
    for (auto it = free.begin(); it != free.end(); ++it)
      if (it->first == bytes) {
        void* const p = it->second;
        free.erase(it);
        return p;
      }
    void* const p = std::malloc(bytes);
    if (p != nullptr) static_cast<Arena*>(arena)->sizes_.emplace_back(p, bytes);
    return p;
  }
  static void give(void* arena, void* p) {
    auto* a = static_cast<Arena*>(arena);
    for (const auto& [q, bytes] : a->sizes_)
      if (q == p) {
        a->free_.emplace_back(bytes, p);
        return;
      }
  }

 private:
  std::vector<std::pair<std::size_t, void*>> free_;   // blocks handed back, by size
  std::vector<std::pair<void*, std::size_t>> sizes_;  // every block made, with its size
};

// What a region's job found, in order of where it starts (bits of the
// file): a block that decodes by itself, or a stream's end.
struct Item {
  bool block;
  std::uint64_t start, end;  // for a stream's end: where the next stream's first magic is
  std::uint32_t crc;         // the block's, or the stream's combined one
  std::size_t text = 0, len = 0;  // the block's text in the job's
  bool last = false;         // a stream's end that ends the file
  bool odd = false;          // a stream's end followed by bytes that are no stream, or a stream of another level
};

// The walk of the file's blocks in order, on the consumer's thread: where
// the next block or stream end must start, and the stream's combined CRC.
struct Chain {
  std::uint64_t expect = 32;  // past the first stream's header
  std::uint32_t combined = 0;
  bool closed = false;  // the last stream has ended at the file's end
};

// The blocks whose magic starts within bytes [from, to) of the file, each
// decoded by libbz2 as a stream of one block; stream ends found there too.
// finish() accepts them in a chain from the file's first block to its
// end, each where the one before ended, each stream's combined CRC held to
// its blocks'; a magic inside a block's data that is no block is passed
// over.  A block that decodes to nothing here, a gap, a CRC that does not
// match, bytes after the last stream: the one-thread decoder takes over.
class RegionJob final : public Job {
 public:
  RegionJob(unsigned long long from, unsigned long long to, unsigned long long size, char level,
            std::shared_ptr<Chain> chain)
      : from_(from), to_(to), size_(size), level_(level), chain_(std::move(chain)) {}

  bool decode(const RawRead& read, int fd, std::string& text, std::string& why, std::shared_ptr<void>& keep) override {
    if (!keep) keep = std::make_shared<Arena>();
    arena_ = static_cast<Arena*>(keep.get());
    // The region and enough after it for its last block to end.
    const unsigned long long end = std::min<unsigned long long>(size_, to_ + kBlockBytesMax);
    raw_.assign(static_cast<std::size_t>(end - from_), '\0');
    const long got = readfull(read, fd, raw_.data(), raw_.size(), from_);
    if (got != static_cast<long>(raw_.size())) {
      why = got < 0 ? "a raw read failed" : "the file is shorter than it was";
      return false;
    }
    const Bits bits(raw_);
    // The magics in order of their first bit, found as far as the blocks
    // need: those in the region, and those after it that end its last block.
    std::vector<std::pair<std::uint64_t, bool>> magics;  // bit in raw_, a block's
    std::uint64_t w = 0;
    std::size_t scanned = 0;  // bytes of raw_ looked at
    const auto find = [&](std::size_t k) {  // true when magics[k] is found
      while (magics.size() <= k && scanned < raw_.size()) {
        const std::size_t i = scanned++;
        w = w << 8 | static_cast<unsigned char>(raw_[i]);
        for (unsigned s = 8; s-- > 0;) {
          if (8 * (i + 1) < s + 48) continue;
          const std::uint64_t v = (w >> s) & kMagicMask;
          if (v == kBlockMagic || v == kEndMagic) magics.emplace_back(8 * (i + 1) - s - 48, v == kBlockMagic);
        }
      }
      return magics.size() > k;
    };
    const std::uint64_t regionbits = 8 * (to_ - from_);
    for (std::size_t k = 0; find(k) && magics[k].first < regionbits; ++k) {
      const std::uint64_t at = magics[k].first;
      if (!magics[k].second) {
        items_.push_back(streamend(bits, at));
        continue;
      }
      // The block ends at the next magic that is no false one: tried in turn.
      for (std::size_t e = k + 1; find(e) && magics[e].first - at <= 8 * kBlockBytesMax; ++e) {
        const std::size_t before = text.size();
        if (block(bits, at, magics[e].first, text)) {
          items_.push_back(Item{true, at, magics[e].first, static_cast<std::uint32_t>(bits.get(at + 48, 32)), before,
                                text.size() - before});
          break;
        }
        text.resize(before);
      }
    }
    raw_ = std::string();
    return true;
  }

  bool finish(std::string& text, std::string& why) override {
    Chain& c = *chain_;
    std::string kept;
    const std::uint64_t base = 8 * from_;
    for (const Item& it : items_) {
      if (base + it.start < c.expect) continue;  // within a block before: a false magic
      if (base + it.start > c.expect || c.closed) {
        why = "a gap between blocks";
        return false;
      }
      if (it.block) {
        c.combined = (c.combined << 1 | c.combined >> 31) ^ it.crc;
        kept.append(text, it.text, it.len);
      } else {
        if (it.crc != c.combined || it.odd) {
          why = "a stream's CRC, or what follows it";
          return false;
        }
        c.combined = 0;
        c.closed = it.last;
      }
      c.expect = base + it.end;
    }
    if (to_ == size_ && !c.closed) {
      why = "the last stream does not end the file";
      return false;
    }
    text = std::move(kept);
    return true;
  }

 private:
  // The stream's end at bit `at` of raw_: its CRC, and what follows it.
  Item streamend(const Bits& bits, std::uint64_t at) const {
    Item it{false, at, 0, static_cast<std::uint32_t>(bits.get(at + 48, 32))};
    const std::uint64_t next = (at + 80 + 7) / 8 * 8;  // streams start on a byte
    if (from_ + next / 8 == size_) {
      it.last = true;
      it.end = next;
    } else if (next + 80 <= bits.size() && bits.get(next, 24) == 0x425A68 &&
               bits.get(next + 24, 8) == static_cast<unsigned char>(level_)) {
      it.end = next + 32;
    } else {
      it.odd = true;  // bytes that are no stream, a stream of another level, or one cut short
    }
    return it;
  }

  // Decodes the block at bits [at, end) of raw_ as a stream of its own,
  // appending its text; false when it is no whole block.
  bool block(const Bits& bits, std::uint64_t at, std::uint64_t end, std::string& text) const {
    BitWriter w;
    w.out = std::string("BZh") + level_;
    for (std::uint64_t b = at; b < end; b += 32) {
      const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(32, end - b));
      w.put(bits.get(b, n), n);
    }
    w.put(kEndMagic >> 24, 24);
    w.put(kEndMagic & 0xFFFFFF, 24);
    w.put(bits.get(at + 48, 32), 32);  // a stream of one block: its CRC is the block's
    w.flush();
    bz_stream st{};
    st.bzalloc = Arena::take;
    st.bzfree = Arena::give;
    st.opaque = arena_;
    if (BZ2_bzDecompressInit(&st, 0, 0) != BZ_OK) throw std::bad_alloc();
    st.next_in = w.out.data();
    st.avail_in = static_cast<unsigned>(w.out.size());
    int r = BZ_OK;
    while (r == BZ_OK) {
      const std::size_t had = text.size();
      if (had >= kUnitMax) break;  // more text than a unit may hold
      text.resize(had + (1u << 20));
      st.next_out = text.data() + had;
      st.avail_out = 1u << 20;
      r = BZ2_bzDecompress(&st);
      text.resize(text.size() - st.avail_out);
      if (r == BZ_OK && st.avail_in == 0 && st.avail_out > 0) break;  // cut short
    }
    const bool whole = r == BZ_STREAM_END && st.avail_in == 0;
    BZ2_bzDecompressEnd(&st);
    if (r == BZ_MEM_ERROR) throw std::bad_alloc();
    return whole;
  }

  const unsigned long long from_, to_, size_;
  const char level_;
  const std::shared_ptr<Chain> chain_;
  std::string raw_;
  std::vector<Item> items_;
  Arena* arena_ = nullptr;  // the worker's, while decode() runs
};

// bzip2's blocks, a region of the raw bytes to each job.
class RegionPlanner final : public Planner {
 public:
  RegionPlanner(unsigned long long size, std::size_t region, char level)
      : size_(size), region_(region), level_(level), chain_(std::make_shared<Chain>()) {}

  Next next(const RawRead&, int, std::unique_ptr<Job>& job) override {
    if (at_ == size_) return Next::End;
    const unsigned long long to = std::min<unsigned long long>(size_, at_ + region_);
    job = std::make_unique<RegionJob>(at_, to, size_, level_, chain_);
    at_ = to;
    return Next::Job;
  }

 private:
  const unsigned long long size_;
  const std::size_t region_;
  const char level_;
  const std::shared_ptr<Chain> chain_;
  unsigned long long at_ = 0;
};

}  // namespace

std::unique_ptr<Planner> bzip2blocks(const RawRead& read, int fd, unsigned long long size, std::size_t region) {
  char head[4];
  if (size < 2 * region || readfull(read, fd, head, sizeof head, 0) != 4 || head[3] < '1' || head[3] > '9')
    return nullptr;
  return std::make_unique<RegionPlanner>(size, region, head[3]);
}

std::unique_ptr<Decoder> bzip2decoder(std::unique_ptr<RawInput> in) {
  return std::make_unique<Bzip2Decoder>(std::move(in));
}

}  // namespace input
