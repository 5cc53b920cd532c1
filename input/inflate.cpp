#include "inflate.h"

#include <algorithm>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <new>
#include <vector>

namespace input::inflate {

namespace {

// ---- CRC-32 of texts joined ---------------------------------------------

// gzip's polynomial, bit-reflected: bit 31 stands for x^0.
constexpr std::uint32_t kPoly = 0xedb88320u;

// a * b modulo the polynomial, both reflected.
std::uint32_t mulmod(std::uint32_t a, std::uint32_t b) {
  std::uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ kPoly : b >> 1;
  }
  return p;
}

// ---- Bits ----------------------------------------------------------------

// Reads a span's bits from `pos` on, least significant first.  Bits past the
// span's end read as zeros; over() tells that they were taken.
struct Bits {
  const unsigned char* d;
  std::size_t size;
  std::uint64_t pos;

  // At least 57 bits from pos on.
  std::uint64_t peek() const {
    const std::size_t b = static_cast<std::size_t>(pos >> 3);
    std::uint64_t v = 0;
    if (b + 8 <= size) {
      std::memcpy(&v, d + b, 8);
    } else {
      for (std::size_t i = 0; i < 8 && b + i < size; ++i) v |= std::uint64_t{d[b + i]} << (8 * i);
    }
    return v >> (pos & 7);
  }
  std::uint32_t get(int n) {
    const auto v = static_cast<std::uint32_t>(peek() & ((std::uint64_t{1} << n) - 1));
    pos += static_cast<unsigned>(n);
    return v;
  }
  bool over() const { return pos > static_cast<std::uint64_t>(size) * 8; }
};

// ---- Huffman codes -------------------------------------------------------

// A canonical Huffman code: codes of up to kLut bits decoded by one look-up,
// longer ones bit by bit.  Valid codes as zlib takes them: complete, or one
// code of one bit (for lengths and distances), or none at all (then any
// symbol is invalid).
struct Huff {
  static constexpr int kLut = 10;
  std::uint16_t lut[1 << kLut];  // symbol << 4 | length; 0: longer, or no code
  std::uint16_t count[16];
  std::uint16_t sorted[288];

  bool build(const std::uint8_t* lens, int n, bool cl) {
    std::memset(count, 0, sizeof count);
    for (int i = 0; i < n; ++i) ++count[lens[i]];
    count[0] = 0;
    int left = 1, max = 0;
    for (int len = 1; len < 16; ++len) {
      left = (left << 1) - count[len];
      if (left < 0) return false;  // over-subscribed
      if (count[len]) max = len;
    }
    if (max != 0 && left > 0 && (cl || max != 1)) return false;  // incomplete
    std::uint16_t offs[16], next[16];
    offs[1] = 0;
    for (int len = 1; len < 15; ++len) offs[len + 1] = static_cast<std::uint16_t>(offs[len] + count[len]);
    std::memset(lut, 0, sizeof lut);
    int code = 0;
    for (int len = 1; len < 16; ++len) {
      code = (code + count[len - 1]) << 1;
      next[len] = static_cast<std::uint16_t>(code);
    }
    for (int sym = 0; sym < n; ++sym) {
      const int len = lens[sym];
      if (len == 0) continue;
      sorted[offs[len]++] = static_cast<std::uint16_t>(sym);
      if (len > kLut) continue;
      int c = next[len]++, rev = 0;
      for (int i = 0; i < len; ++i, c >>= 1) rev = (rev << 1) | (c & 1);
      for (int r = rev; r < (1 << kLut); r += 1 << len) lut[r] = static_cast<std::uint16_t>(sym << 4 | len);
    }
    return true;
  }

  // The next symbol, or -1 when the bits are no code.
  int decode(Bits& b) const {
    const std::uint64_t v = b.peek();
    const std::uint16_t e = lut[v & ((1u << kLut) - 1)];
    if (e != 0) {
      b.pos += e & 15;
      return e >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= static_cast<int>((v >> (len - 1)) & 1);
      const int n = count[len];
      if (code - first < n) {
        b.pos += static_cast<unsigned>(len);
        return sorted[index + code - first];
      }
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return -1;
  }
};

constexpr std::uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class Step { Ok, Bad };

// The codes of a block: fixed, or read from a dynamic block's header.
struct Codes {
  Huff lit, dist;
};

constexpr std::uint8_t kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block's header after its three first bits.
Step dynamicheader(Bits& b, Codes& c) {
  const int nlit = static_cast<int>(b.get(5)) + 257, ndist = static_cast<int>(b.get(5)) + 1,
            ncl = static_cast<int>(b.get(4)) + 4;
  if (nlit > 286 || ndist > 30) return Step::Bad;
  std::uint8_t cl[19] = {};
  for (int i = 0; i < ncl; ++i) cl[kClOrder[i]] = static_cast<std::uint8_t>(b.get(3));
  Huff clcode;
  if (!clcode.build(cl, 19, true)) return Step::Bad;
  std::uint8_t lens[286 + 30];
  int n = 0;
  while (n < nlit + ndist) {
    const int sym = clcode.decode(b);
    if (sym < 0) return Step::Bad;
    if (sym < 16) {
      lens[n++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint8_t len = 0;
    int rep;
    if (sym == 16) {
      if (n == 0) return Step::Bad;
      len = lens[n - 1];
      rep = 3 + static_cast<int>(b.get(2));
    } else if (sym == 17) {
      rep = 3 + static_cast<int>(b.get(3));
    } else {
      rep = 11 + static_cast<int>(b.get(7));
    }
    if (n + rep > nlit + ndist) return Step::Bad;
    std::fill(lens + n, lens + n + rep, len);
    n += rep;
  }
  if (lens[256] == 0) return Step::Bad;  // no end of block
  if (!c.lit.build(lens, nlit, false) || !c.dist.build(lens + nlit, ndist, false)) return Step::Bad;
  return Step::Ok;
}

// The symbols of a Huffman-coded block, up to its end of block or `most`
// of them, checked: every distance is valid before a window of 32 KiB.
Step symbols(Bits& b, const Codes& c, int most) {
  for (int k = 0; k < most; ++k) {
    if (b.over()) return Step::Ok;  // the caller tells the end of the span
    const int sym = c.lit.decode(b);
    if (sym < 0 || sym > 285) return Step::Bad;
    if (sym < 256) continue;
    if (sym == 256) return Step::Ok;
    b.pos += kLenExtra[sym - 257];
    const int ds = c.dist.decode(b);
    if (ds < 0 || ds > 29) return Step::Bad;
    b.pos += kDistExtra[ds];
  }
  return Step::Ok;
}

// The first bits of a dynamic block at `pos`, checked cheaply: the type,
// the counts, and a complete code-length code.
bool quickheader(const Bits& at) {
  Bits b = at;
  const std::uint64_t v = b.peek();
  if (((v >> 1) & 3) != 2) return false;
  if (((v >> 3) & 31) > 29 || ((v >> 8) & 31) > 29) return false;
  const int ncl = static_cast<int>((v >> 13) & 15) + 4;
  b.pos += 17;
  std::uint64_t w = b.peek();
  int kraft = 0;
  for (int i = 0; i < ncl; ++i, w >>= 3) {
    const int len = static_cast<int>(w & 7);
    if (len) kraft += 128 >> len;
  }
  return kraft == 128;
}

// ---- ISA-L from a known window ------------------------------------------

using Out = Piece::Buffer;

// Decodes with ISA-L from `from` (a block's first bit) with `dict` as the
// text before, to the first boundary at or after `stop` that findblock
// accepts, or the stream's end; the bytes appended to `out`.  `first`: the
// first bit at or after `stop` that findblock accepts, when known already
// (0: not known); `exact`: the piece must end there.
Piece::Outcome fast(const Span& span, std::uint64_t from, std::uint64_t stop, const unsigned char* dict,
                    std::size_t dictlen, std::size_t most, Out& out, std::uint64_t& end, std::uint64_t first,
                    bool exact) {
  auto st = std::make_unique<inflate_state>();
  isal_inflate_init(st.get());
  st->crc_flag = IGZIP_DEFLATE;
  if (dictlen > 0 &&
      isal_inflate_set_dict(st.get(), const_cast<unsigned char*>(dict), static_cast<std::uint32_t>(dictlen)) != 0)
    return Piece::Bad;
  std::size_t fed = static_cast<std::size_t>(from >> 3);
  if (from & 7) {
    st->read_in = span.data[fed] >> (from & 7);
    st->read_in_length = static_cast<int>(8 - (from & 7));
    ++fed;
  }
  std::uint64_t target = first >= std::max(stop, from) ? first : findblock(span, std::max(stop, from), span.bits());
  for (;;) {
    if (target == kMore) return Piece::NeedMore;
    const std::size_t feedend = target == kNone ? span.size : static_cast<std::size_t>((target + 7) >> 3);
    st->next_in = const_cast<unsigned char*>(span.data) + fed;
    st->avail_in = static_cast<std::uint32_t>(feedend - fed);
    fed = feedend;
    for (;;) {
      if (out.cap - out.len < (1u << 16)) out.grow(std::max(out.len + (1u << 16), 4 * span.size));
      const std::size_t room = std::min<std::size_t>(out.cap - out.len, 1u << 30);
      st->next_out = out.p.get() + out.len;
      st->avail_out = static_cast<std::uint32_t>(room);
      const int r = isal_inflate(st.get());
      out.len += room - st->avail_out;
      if (r < 0) return Piece::Bad;
      if (out.len > most) return Piece::TooLong;
      if (st->block_state == ISAL_BLOCK_FINISH || st->block_state == ISAL_BLOCK_INPUT_DONE) {
        if (st->avail_out == 0) continue;  // the last bytes still to be flushed
        break;
      }
      if (st->avail_out > 0) break;  // every byte fed was taken
    }
    const std::uint64_t pos = static_cast<std::uint64_t>(st->next_in - span.data) * 8 -
                              static_cast<std::uint64_t>(st->read_in_length);
    if (st->block_state == ISAL_BLOCK_FINISH || st->block_state == ISAL_BLOCK_INPUT_DONE) {
      end = pos;
      return Piece::StreamEnd;
    }
    if (target == kNone) return span.last ? Piece::Bad : Piece::NeedMore;
    if ((st->block_state == ISAL_BLOCK_NEW_HDR || st->block_state == ISAL_BLOCK_HDR) && st->tmp_in_size == 0 &&
        pos == target) {
      end = target;
      return Piece::Reached;
    }
    if (exact) return Piece::Bad;  // not where the same bits ended before
    target = findblock(span, target + 1, span.bits());
  }
}

}  // namespace

std::uint32_t crc32combine(std::uint32_t crca, std::uint32_t crcb, std::uint64_t lenb) {
  std::uint32_t p = 1u << 31, sq = 1u << 23;  // x^0 and x^8
  for (std::uint64_t n = lenb; n != 0; n >>= 1) {
    if (n & 1) p = mulmod(p, sq);
    sq = mulmod(sq, sq);
  }
  return mulmod(p, crca) ^ crcb;
}

Probe startsblock(const Span& span, std::uint64_t bit) {
  Bits b{span.data, span.size, bit};
  // A header's first 74 bits tell whether it may be one.
  if (!quickheader(b)) return bit + 74 > span.bits() && !span.last ? Probe::More : Probe::No;
  b.pos += 3;
  Codes c;
  Step s = dynamicheader(b, c);
  if (s == Step::Ok) s = symbols(b, c, kProbe);
  if (b.over()) return span.last ? Probe::No : Probe::More;
  return s == Step::Ok ? Probe::Yes : Probe::No;
}

std::uint64_t findblock(const Span& span, std::uint64_t from, std::uint64_t to) {
  to = std::min(to, span.bits());
  std::uint64_t bit = from;
  // Eight bit offsets from each load: the type and the counts first, which
  // pass about one offset in five.
  while (bit < to && bit + 80 <= span.bits()) {
    std::uint64_t w;
    std::memcpy(&w, span.data + (bit >> 3), 8);
    for (std::uint64_t v = w >> (bit & 7), end = std::min(to, (bit | 7) + 1); bit < end; ++bit, v >>= 1) {
      if (((v >> 1) & 3) != 2 || ((v >> 3) & 31) > 29 || ((v >> 8) & 31) > 29) continue;
      if (!quickheader(Bits{span.data, span.size, bit})) continue;
      switch (startsblock(span, bit)) {
        case Probe::Yes: return bit;
        case Probe::More: return kMore;
        case Probe::No: break;
      }
    }
  }
  for (; bit < to; ++bit) {
    switch (startsblock(span, bit)) {
      case Probe::Yes: return bit;
      case Probe::More: return kMore;
      case Probe::No: break;
    }
  }
  return kNone;
}

void Piece::Buffer::grow(std::size_t want) {
  if (want <= cap) return;
  std::size_t c = std::max<std::size_t>(cap * 2, 1 << 20);
  while (c < want) c *= 2;
  auto q = std::unique_ptr<unsigned char[]>(new unsigned char[c]);
  if (len) std::memcpy(q.get(), p.get(), len);
  p = std::move(q);
  cap = c;
}

void decode(const Span& span, std::uint64_t start, std::uint64_t stop, bool known, const unsigned char* window,
            std::size_t windowlen, std::size_t most, Piece& p, std::uint64_t next) {
  p.start = start;
  p.end = 0;
  p.text.len = p.alt.len = 0;
  p.hasalt = false;
  stop = std::max(stop, start + 1);
  if (known) {
    const std::size_t n = std::min(windowlen, kWindow);
    p.outcome = fast(span, start, stop, window + windowlen - n, n, most, p.text, p.end, next, false);
    return;
  }
  // Twice, before two stand-in windows that no two bytes of agree.
  unsigned char dict[kWindow];
  for (std::size_t i = 0; i < kWindow; ++i) dict[i] = static_cast<unsigned char>(i);
  p.outcome = fast(span, start, stop, dict, kWindow, most, p.text, p.end, next, false);
  if (p.outcome != Piece::Reached && p.outcome != Piece::StreamEnd) return;
  for (std::size_t i = 0; i < kWindow; ++i) dict[i] = static_cast<unsigned char>(i + 1 + (i >> 8));
  std::uint64_t end = 0;
  p.alt.grow(p.text.len + (1u << 16));
  // Up to the boundary where the first decoding ended, found already.
  const Piece::Outcome again =
      fast(span, start, stop, dict, kWindow, most, p.alt, end, p.outcome == Piece::Reached ? p.end : 0,
           p.outcome == Piece::Reached);
  // The same bits give the same symbols, whatever the window holds.
  if (again != p.outcome || end != p.end || p.alt.len != p.text.len) p.outcome = Piece::Bad;
  p.hasalt = true;
}

bool resolve(const Piece& p, const unsigned char* window, std::size_t len, std::size_t from, std::size_t to,
             unsigned char* out) {
  const unsigned char* const t = p.text.p.get();
  if (!p.hasalt) {
    if (to > from && out != t + from) std::memmove(out, t + from, to - from);
    return true;
  }
  // One look-up per byte, no branch: (alt - text - 1) mod 256 is 0..127 for
  // a byte copied from window byte text | that << 8, and 255 for any other,
  // whose entry text | 0xff00 gives it back.
  const std::size_t lowest = kWindow - std::min(len, kWindow);
  auto table = std::make_unique<unsigned char[]>(65536);
  std::memset(table.get(), 0, 65536);
  if (lowest < kWindow) std::memcpy(table.get() + lowest, window + len - (kWindow - lowest), kWindow - lowest);
  for (unsigned v = 0; v < 256; ++v) table[0xff00 | v] = static_cast<unsigned char>(v);
  const unsigned char* const a = p.alt.p.get();
  const unsigned char* const tab = table.get();
  // Near the stream's start: a byte copied from before it is invalid.
  for (std::size_t j = from; lowest > 0 && j < to; ++j) {
    const unsigned b = t[j], i = b | ((a[j] - b - 1) & 0xffu) << 8;
    if (i < lowest) return false;
  }
  for (std::size_t j = from; j < to; ++j) {
    const unsigned b = t[j];
    out[j - from] = tab[b | ((a[j] - b - 1) & 0xffu) << 8];
  }
  return true;
}

}  // namespace input::inflate
