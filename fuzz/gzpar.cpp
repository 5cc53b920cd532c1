// The gzip decoder on several threads against the one-thread decoder, on
// deflate streams zlib writes from the fuzzer's text and then cuts or
// corrupts, and on the fuzzer's own bytes as deflate data.
// Input: a flags byte (low two bits the chunk size, 64 bytes to 4 KiB; the
// next the thread count, 1 or 3; the next two how the stream is made: 0 the
// bytes after a gzip header as they are, 1 zlib's member whole, 2 cut, 3 a
// byte flipped; the top three zlib's level, 0 to 7 read as 1, 6, 9 and
// stored, fixed-Huffman, small blocks, runs, 6), then two bytes for where
// to cut or flip, then the text or the deflate data.
// Invariants: no crash and no hang; the same text, the same end and the
// same reason from both decoders.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "decoder.h"
#include "input.h"

using fuzz::require;

namespace {

struct Outcome {
  std::string text;
  long end = 0;
  std::string reason;
};

Outcome readall(std::unique_ptr<input::Decoder> dec) {
  Outcome out;
  std::vector<char> buf(40000);
  long n;
  while ((n = dec->decode(buf.data(), buf.size())) > 0) out.text.append(buf.data(), static_cast<std::size_t>(n));
  out.end = n;
  out.reason = n < 0 ? dec->reason() : "";
  return out;
}

std::unique_ptr<input::RawInput> rawof(const std::string& bytes) {
  const input::RawRead read = [&bytes](int, void* into, std::size_t n, unsigned long long offset) -> long {
    if (offset >= bytes.size()) return 0;
    const std::size_t k = std::min<std::size_t>(n, bytes.size() - offset);
    std::memcpy(into, bytes.data() + offset, k);
    return static_cast<long>(k);
  };
  return std::make_unique<input::RawInput>(-1, read, read, std::string_view());
}

// `text` as one gzip member as zlib writes it in the way `how` picks.
std::string pack(const std::string& text, int how) {
  static constexpr struct {
    int level, strategy, memlevel;
  } ways[] = {{1, Z_DEFAULT_STRATEGY, 8}, {6, Z_DEFAULT_STRATEGY, 8}, {9, Z_DEFAULT_STRATEGY, 9},
              {0, Z_DEFAULT_STRATEGY, 8}, {6, Z_FIXED, 8},            {6, Z_DEFAULT_STRATEGY, 1},
              {6, Z_RLE, 8},              {6, Z_DEFAULT_STRATEGY, 8}};
  z_stream z{};
  if (deflateInit2(&z, ways[how].level, Z_DEFLATED, 31, ways[how].memlevel, ways[how].strategy) != Z_OK) std::abort();
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const std::size_t at = in.byte() | static_cast<std::size_t>(in.byte()) << 8;
  static constexpr std::size_t chunks[] = {64, 300, 1024, 4096};
  const std::size_t chunk = chunks[flags & 3];
  const int threads = (flags & 4) ? 3 : 1;
  const int mode = (flags >> 3) & 3;
  const std::string rest(reinterpret_cast<const char*>(in.rest()), in.left());
  std::string bytes;
  if (mode == 0) {
    bytes = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + rest;
  } else {
    // The text repeated, so that back-references reach across chunks.
    std::string text;
    while (text.size() < 20 * rest.size() && text.size() < 200000) text += rest;
    bytes = pack(text, flags >> 5);
    if (mode == 2) bytes.resize(at % (bytes.size() + 1));
    if (mode == 3 && bytes.size() > 10) bytes[10 + at % (bytes.size() - 10)] ^= static_cast<char>(1 << (at >> 13));
  }
  const Outcome one = readall(input::gzipdecoder(rawof(bytes)));
  const Outcome many = readall(input::gzipparallel(rawof(bytes), bytes.size(), threads, chunk));
  require(many.end == one.end, "both decoders end alike");
  require(many.reason == one.reason, "for the same reason");
  require(many.text == one.text, "with the same text");
  return 0;
}
