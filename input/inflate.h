// Decoding one deflate stream in pieces that do not know what came before
// them: the parts that let a compressed file be decoded on several threads.
//
// A piece of the stream begins where a deflate block begins.  Its place is
// found by trying to decode there (findblock): a dynamic-Huffman block
// header that decodes validly and the symbols after it, up to its end of
// block or a few thousand of them, all valid with any 32 KiB of text before
// it.  A false start is then very unlikely, but never trusted: a piece is
// decoded from its start to the first block boundary at or after a given
// bit that findblock also accepts (decode), and the caller holds each
// piece's start to the end the piece before it reached.  Pieces are
// decoded by ISA-L, the fastest decoder at hand.  Where the 32 KiB of text
// before a piece are not known, the piece is decoded twice, before two
// stand-in windows, and the bytes where the two texts differ are the ones
// copied from the window: each names its byte, and resolve() puts it in
// once the window is known.  (Text of 16-bit values with markers, decoded
// by hand, would be decoded once, but at a fraction of ISA-L's speed; and
// in CSV text the markers do not die out: a field copied from the line
// before is copied on and on, to the chunk's end.)
//
// A pure library: no threads, no reads; the compressed bytes are handed in.
// All positions are bits from the first bit of the bytes handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace input::inflate {

// The text before a piece that a deflate back-reference may reach.
constexpr std::size_t kWindow = 32768;

// The CRC-32 (gzip's) of two texts one after the other, from the CRC-32 of
// each and the length of the second: crc32(A + B) from crc32(A), crc32(B)
// and |B|.
std::uint32_t crc32combine(std::uint32_t crca, std::uint32_t crcb, std::uint64_t lenb);

// Compressed bytes in memory; `last`: they end where the file ends, so that
// decoding past them is data cut short, not a need for more bytes.
struct Span {
  const unsigned char* data;
  std::size_t size;
  bool last;
  std::uint64_t bits() const { return static_cast<std::uint64_t>(size) * 8; }
};

// Whether a dynamic-Huffman block plausibly starts at `bit`.  Outcomes:
//   Yes   its header is valid and its first symbols (up to its end of block
//         or kProbe of them) decode validly, whatever text came before;
//   No    they do not;
//   More  the span ends before that is known (never when span.last).
enum class Probe { Yes, No, More };
constexpr int kProbe = 4096;
Probe startsblock(const Span& span, std::uint64_t bit);

// The first bit in [from, to) where startsblock says Yes.  Outcomes: the
// bit; kNone when there is none; kMore when a bit it could not tell (More)
// comes before any Yes.
constexpr std::uint64_t kNone = ~std::uint64_t{0}, kMore = kNone - 1;
std::uint64_t findblock(const Span& span, std::uint64_t from, std::uint64_t to);

// One piece decoded: its text is text.p[0, text.len).  Where the window
// before it was not known, the piece was decoded twice, before two
// stand-in windows whose bytes never agree: `alt` (hasalt) holds the second text,
// which differs from the first exactly at the bytes copied from the window,
// and names which: byte text[j] | ((alt[j] - text[j] - 1) mod 256) << 8 of
// the window's 32 KiB (window[kWindow - 1] the byte just before the piece).
// resolve() puts the window's bytes in.
struct Piece {
  enum Outcome {
    Reached,    // `end` is the first block boundary at or after the stop that findblock accepts
    StreamEnd,  // the stream's last block ended at `end`, before any such boundary
    NeedMore,   // the span ends before either: decode again with more bytes
    Bad,        // invalid deflate data from `start` on (or data cut short when span.last)
    TooLong,    // the text grows past the most allowed before either
  };
  // Bytes that keep their room from one piece to the next.
  struct Buffer {
    std::unique_ptr<unsigned char[]> p;
    std::size_t len = 0, cap = 0;
    void grow(std::size_t want);  // cap >= want, the bytes kept
  };
  Outcome outcome = Bad;
  std::uint64_t start = 0, end = 0;
  Buffer text, alt;
  bool hasalt = false;  // alt holds the second text
};

// Decodes from `start`, a block's first bit, to the first block boundary at
// or after `stop` that startsblock says Yes to (at `stop` itself too), or to
// the end of the stream, into `p` (whose buffers' room is used again).
// `window`: when `known`, the text before the piece, its last
// min(windowlen, kWindow) bytes (none at the stream's start: pass known =
// true and an empty window); when not known, the piece is decoded twice
// (see Piece).  `most`: the most text a piece may have (a piece
// of hostile data may decode to a thousand times its size).  `next`:
// findblock(span, stop, ...) when the caller has it already, found for the
// piece after (0: not known).  May throw std::bad_alloc.
void decode(const Span& span, std::uint64_t start, std::uint64_t stop, bool known,
            const unsigned char* window, std::size_t windowlen, std::size_t most, Piece& p,
            std::uint64_t next = 0);

// The text[from, to) of a piece with the window's bytes put in, into
// out[0, to - from) (out may be text.p + from: in place).  `window` holds
// the last `len` bytes of the text before the piece (len < kWindow only at
// the stream's start).  False when one of them copies a byte from before
// the stream's start: the data is invalid.
bool resolve(const Piece& piece, const unsigned char* window, std::size_t len, std::size_t from, std::size_t to,
             unsigned char* out);

}  // namespace input::inflate
