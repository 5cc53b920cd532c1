// One gzip member decoded in chunks on several threads: the pieces found
// and decoded without the text before them join into the text zlib
// compressed, and the decoder built on them gives what the one-thread
// decoder gives, byte for byte, for clean streams of every kind of block,
// and for corrupt, cut and padded ones the same text, end and reason.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "decoder.h"
#include "inflate.h"
#include "tempfiles.h"

namespace {

namespace inf = input::inflate;

// How zlib writes a stream: level, strategy, memory level (1 gives blocks
// of a few hundred symbols, 9 of tens of thousands), and a full flush every
// `flushevery` bytes (0: none), which ends a block there and starts the
// next one with no back-reference across it.
struct Writer {
  int level, strategy, memlevel;
  std::size_t flushevery;
};

// `text` as one gzip member (raw deflate when `raw`).
std::string zlibpack(const std::string& text, const Writer& w, bool raw = false) {
  z_stream z{};
  if (deflateInit2(&z, w.level, Z_DEFLATED, raw ? -15 : 31, w.memlevel, w.strategy) != Z_OK) std::abort();
  std::string out(deflateBound(&z, text.size()) + text.size() / 100 + 1024, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t at = 0;
  do {
    const std::size_t n = w.flushevery ? std::min(w.flushevery, text.size() - at) : text.size() - at;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
    z.avail_in = static_cast<uInt>(n);
    at += n;
    if (deflate(&z, at == text.size() ? Z_FINISH : Z_FULL_FLUSH) < 0) std::abort();
  } while (at < text.size());
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string csvtext(std::size_t bytes, unsigned seed) {
  std::string text;
  std::mt19937 r(seed);
  for (long i = 0; text.size() < bytes; ++i)
    text += "AC" + std::to_string(1000000 + i) + ",2023-07-" + std::to_string(10 + r() % 20) + "," +
            std::to_string(r() % 100000) + ",\"Hartley, Mona\",EUR,\"paid " + std::to_string(r() % 7) + "\"\n";
  return text;
}
std::string randombytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 r(seed);
  for (char& c : s) c = static_cast<char>(r());
  return s;
}
// Lines that repeat with a period of `period` bytes, so that back-references
// reach nearly 32 KiB behind wherever a chunk starts.
std::string periodic(std::size_t n, std::size_t period) {
  const std::string unit = randombytes(period, 5);
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

struct Stream {
  const char* what;
  std::string text;
  Writer writer;
  bool dynamic = true;  // zlib writes it in dynamic-Huffman blocks, which are found
};

const std::vector<Stream>& streams() {
  static const std::vector<Stream> all = [] {
    const std::string csv = csvtext(600000, 1);
    return std::vector<Stream>{
        {"CSV at level 1", csv, {1, Z_DEFAULT_STRATEGY, 8, 0}},
        {"CSV at level 6", csv, {6, Z_DEFAULT_STRATEGY, 8, 0}},
        {"CSV at level 9", csv, {9, Z_DEFAULT_STRATEGY, 9, 0}},
        {"CSV in very small blocks", csv, {6, Z_DEFAULT_STRATEGY, 1, 0}},
        {"CSV in blocks a flush ends every 5000 bytes", csv, {6, Z_DEFAULT_STRATEGY, 8, 5000}},
        {"CSV in fixed-Huffman blocks", csv, {6, Z_FIXED, 8, 0}, false},
        {"CSV in stored blocks", csv.substr(0, 200000), {0, Z_DEFAULT_STRATEGY, 8, 0}, false},
        {"CSV as runs of bytes", csv, {6, Z_RLE, 8, 0}},
        {"a run of one byte", std::string(3000000, 'a'), {6, Z_DEFAULT_STRATEGY, 8, 0}},
        {"random bytes", randombytes(300000, 2), {6, Z_DEFAULT_STRATEGY, 8, 0}, false},
        {"random bytes among CSV", csv.substr(0, 100000) + randombytes(100000, 3) + csv.substr(0, 200000),
         {6, Z_DEFAULT_STRATEGY, 8, 0}},
        {"a text repeating every 32000 bytes", periodic(1500000, 32000), {9, Z_DEFAULT_STRATEGY, 9, 0}},
        {"a text repeating every 31000 bytes in small blocks", periodic(800000, 31000), {6, Z_DEFAULT_STRATEGY, 1, 0}},
        {"an empty text", "", {6, Z_DEFAULT_STRATEGY, 8, 0}},
        {"one byte", "x", {6, Z_DEFAULT_STRATEGY, 8, 0}},
    };
  }();
  return all;
}

// The chunk sizes (compressed bytes) each stream is cut into.
constexpr std::size_t kChunks[] = {3000, 16384, 100000};

TEST(Inflate, Crc32CombineIsTheCrcOfTheJoinedTexts) {
  const std::string s = randombytes(100000, 9);
  const auto crc = [](std::string_view v) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(v.data()), static_cast<uInt>(v.size())));
  };
  for (const std::size_t cut : {0, 1, 7, 4096, 65537, 99999, 100000})
    EXPECT_EQ(inf::crc32combine(crc(std::string_view(s).substr(0, cut)), crc(std::string_view(s).substr(cut)), s.size() - cut),
              crc(s))
        << "cut at " << cut;
}

// The way a decoder on many threads uses the library, on one: a piece per
// chunk from the block start found in it, held to the end of the piece
// before; a piece that does not start there decoded again from it.  The
// pieces' text joined is the text, and on streams of dynamic blocks most
// chunks' starts are found rightly.
TEST(Inflate, PiecesFoundInEveryChunkJoinIntoTheText) {
  for (const Stream& s : streams()) {
    const std::string packed = zlibpack(s.text, s.writer, true);
    const inf::Span all{reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), true};
    for (const std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(s.what) + ", chunks of " + std::to_string(chunk));
      const std::size_t n = (packed.size() + chunk - 1) / chunk;
      std::string text;
      std::uint64_t pos = 0;
      int found = 0, redone = 0;
      bool ended = false;
      while (!ended) {
        const std::size_t k = static_cast<std::size_t>(pos / 8 / chunk);
        ASSERT_LT(k, n);
        const std::uint64_t stop = std::min<std::uint64_t>((k + 1) * chunk, packed.size()) * 8;
        const std::uint64_t start = k == 0 ? 0 : inf::findblock(all, k * chunk * 8, stop);
        inf::Piece p;
        if (start == pos) inf::decode(all, start, stop, k == 0, nullptr, 0, 1u << 30, p);
        if (start != pos || (p.outcome != inf::Piece::Reached && p.outcome != inf::Piece::StreamEnd)) {
          ++redone;
          const std::size_t w = std::min<std::size_t>(text.size(), inf::kWindow);
          inf::decode(all, pos, std::max(stop, pos + 1), true,
                      reinterpret_cast<const unsigned char*>(text.data() + text.size() - w), w, 1u << 30, p);
        } else if (k > 0) {
          ++found;
        }
        ASSERT_TRUE(p.outcome == inf::Piece::Reached || p.outcome == inf::Piece::StreamEnd) << "at bit " << pos;
        const std::size_t w = std::min<std::size_t>(text.size(), inf::kWindow);
        ASSERT_TRUE(inf::resolve(p, reinterpret_cast<const unsigned char*>(text.data() + text.size() - w), w, 0,
                                 p.text.len, p.text.p.get()));
        text.append(reinterpret_cast<const char*>(p.text.p.get()), p.text.len);
        ASSERT_GT(p.end, pos);
        pos = p.end;
        ended = p.outcome == inf::Piece::StreamEnd;
      }
      EXPECT_EQ((pos + 7) / 8, packed.size()) << "the stream ends at the last byte";
      EXPECT_TRUE(text == s.text) << "the text joined";
      if (s.dynamic && n > 4) {
        EXPECT_GT(found, 0) << "some starts found, " << redone << " pieces decoded again";
      }
    }
  }
}

// What a decoder gave: the text, the end or failure, and its reason.
struct Got {
  std::string text;
  long end;
  std::string reason;
  bool operator==(const Got&) const = default;
};

Got decodeall(std::unique_ptr<input::Decoder> dec) {
  Got got{{}, 0, {}};
  std::vector<char> buf(50000);
  long n;
  while ((n = dec->decode(buf.data(), buf.size())) > 0) got.text.append(buf.data(), static_cast<std::size_t>(n));
  got.end = n;
  got.reason = n < 0 ? dec->reason() : "";
  return got;
}

std::unique_ptr<input::RawInput> rawof(const std::string& bytes) {
  const input::RawRead read = testing_support::memoryread(bytes);
  return std::make_unique<input::RawInput>(-1, read, read, std::string_view());
}

void expectsame(const std::string& bytes, const std::string& what) {
  const Got one = decodeall(input::gzipdecoder(rawof(bytes)));
  for (const std::size_t chunk : kChunks)
    for (const int threads : {1, 3}) {
      const Got many = decodeall(input::gzipparallel(rawof(bytes), bytes.size(), threads, chunk));
      EXPECT_EQ(many.end, one.end) << what << ", chunks of " << chunk << ", " << threads << " threads";
      EXPECT_EQ(many.reason, one.reason) << what << ", chunks of " << chunk;
      EXPECT_TRUE(many.text == one.text) << what << ", chunks of " << chunk << ": " << many.text.size() << " bytes of text, "
                                         << one.text.size() << " from one thread";
    }
}

TEST(ParallelGzip, GivesWhatOneThreadGivesForEveryKindOfStream) {
  for (const Stream& s : streams()) expectsame(zlibpack(s.text, s.writer), s.what);
}

// Corrupt, cut and padded members, and members after the first: the same
// text, end and reason as the one-thread decoder.
TEST(ParallelGzip, GivesWhatOneThreadGivesForBrokenStreams) {
  const std::string good = zlibpack(csvtext(400000, 4), {6, Z_DEFAULT_STRATEGY, 8, 0});
  const std::string other = zlibpack("one more\n", {6, Z_DEFAULT_STRATEGY, 8, 0});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"a member cut in its trailer", good.substr(0, good.size() - 3)},
      {"a member cut in its deflate data", good.substr(0, good.size() / 2)},
      {"a member cut in its header", good.substr(0, 12)},
      {"a member with zero bytes after it", good + std::string(100, '\0')},
      {"a member with text after it", good + "trailing garbage"},
      {"two members", good + other},
      {"a member, an empty one and another", good + zlibpack("", {6, Z_DEFAULT_STRATEGY, 8, 0}) + other},
  };
  std::string crc = good;
  crc[crc.size() - 6] ^= 1;
  cases.push_back({"a wrong CRC", crc});
  std::string len = good;
  len[len.size() - 2] ^= 1;
  cases.push_back({"a wrong length", len});
  std::string named = good;
  named[3] = 8 | 4;  // FEXTRA and FNAME
  named.insert(10, std::string("\x04\x00" "abcd" "name.csv\0", 15));
  cases.push_back({"a member with extra fields and a name", named});
  std::string hcrc = good;
  hcrc[3] = 2;
  hcrc.insert(10, "\x00\x00", 2);
  cases.push_back({"a member with a wrong header CRC", hcrc});
  std::mt19937 r(11);
  for (int i = 0; i < 12; ++i) {
    std::string bad = good;
    const std::size_t at = 10 + r() % (good.size() - 18);
    bad[at] = static_cast<char>(bad[at] ^ (1 << (r() % 8)));
    cases.push_back({"a flipped bit in the deflate data", bad});
  }
  for (const Case& c : cases) expectsame(c.bytes, c.what);
}

// A decoder dropped after its first text, while its workers decode ahead
// or wait for the chunk before theirs, stops and joins them.
TEST(ParallelGzip, ADecoderDroppedMidwayStopsItsThreads) {
  const std::string bytes = zlibpack(csvtext(600000, 6), {6, Z_DEFAULT_STRATEGY, 8, 0});
  for (const std::size_t chunk : {3000, 16384}) {
    auto dec = input::gzipparallel(rawof(bytes), bytes.size(), 3, chunk);
    std::vector<char> buf(1000);
    EXPECT_EQ(dec->decode(buf.data(), buf.size()), 1000);
    dec.reset();
  }
}

}  // namespace
