// Hostile bytes through the input library: a format's magic, or none, in
// front of the fuzzer's bytes, read to the end twice: in reads of a size
// from the input, and in reads of another size.
// Input: a byte whose low three bits choose the magic put first (none,
// gzip, zstd, a zstd skippable frame, xz, bzip2 with a block's magic) and
// whose next two the read size; then the bytes.
// Invariants: no crash and no hang; no read gives more than it was asked;
// an end, clean or failed, is the same on the next call; the two readings
// end alike, for the same reason, and with the same text when the end is
// clean; gzip data that zlib rejects never ends
// cleanly, nor does it give other text than zlib's; and decoded on several
// threads in units of a few bytes' region (gzip members, zstd frames,
// bzip2 blocks), the text, the end and its reason are the one-thread
// decoder's, byte for byte.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

#include "input.h"
#include "pipeline.h"
#include "zlibgzip.h"
#include "source.h"

using fuzz::require;

namespace {

// Reading stops after this much text: a few bytes of zstd can stand for
// gigabytes.  A source closed that early must not hang either.
constexpr std::size_t kTextMax = 16u << 20;

struct Outcome {
  std::string text;
  long end = 0;
  bool capped = false;  // stopped at kTextMax
  std::string reason;
};

Outcome readall(int fd, std::size_t piece) {
  const auto src = input::open(fd);
  Outcome out;
  std::vector<char> buf(piece);
  long n;
  while ((n = src->read(buf.data(), piece)) > 0) {
    require(static_cast<std::size_t>(n) <= piece, "a read gives at most what it was asked");
    out.text.append(buf.data(), static_cast<std::size_t>(n));
    if (out.text.size() >= kTextMax) {
      out.capped = true;
      return out;
    }
  }
  out.end = n;
  out.reason = src->reason();
  require(src->read(buf.data(), piece) == n, "an end is the same on the next call");
  require((n < 0) == !out.reason.empty(), "a failure, and only a failure, has a reason");
  if (src->kind() == input::Kind::Regular) require(n == 0, "plain text in memory always reads to its end");
  return out;
}

// The decoder's text up to kTextMax, and how it ended.
Outcome drain(input::Decoder& dec) {
  Outcome out;
  std::vector<char> buf(4099);
  long n;
  while ((n = dec.decode(buf.data(), buf.size())) > 0) {
    out.text.append(buf.data(), static_cast<std::size_t>(n));
    if (out.text.size() >= kTextMax) {
      out.capped = true;
      return out;
    }
  }
  out.end = n;
  if (n < 0) out.reason = dec.reason();
  return out;
}

// The workers' answer against the one-thread decoder's, for a format whose
// units decode apart.
void severalthreads(int fd, std::size_t size, std::uint8_t first) {
  using input::RawInput;
  const auto raw = [fd] { return std::make_unique<RawInput>(fd, input::readat, input::readat, ""); };
  constexpr std::size_t kRegion = 64;
  std::unique_ptr<input::Planner> plan;
  input::Pipeline::Alone alone;
  if (first == 0x1f) {
    plan = input::gzipmembers(input::readat, fd, size, kRegion);
    alone = input::gzipdecoder;
  } else if (first == 0x28 || first == 0x50) {
    plan = input::zstdframes(input::readat, fd, size);
    alone = input::zstddecoder;
  } else if (first == 'B') {
    plan = input::bzip2blocks(input::readat, fd, size, kRegion);
    alone = input::bzip2decoder;
  }
  if (!plan) return;
  input::Pipeline several(raw(), std::move(plan), alone, 2);
  const Outcome got = drain(several);
  const Outcome want = drain(*alone(raw()));
  if (got.capped || want.capped) return;
  require(got.end == want.end, "on several threads, the end of one");
  require(got.reason == want.reason, "for the same reason");
  require(got.text == want.text, "and the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile file;
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  static const std::string magics[] = {
      "", "\x1f\x8b\x08", std::string("\x28\xb5\x2f\xfd", 4), std::string("\x50\x2a\x4d\x18", 4),
      std::string("\xfd\x37\x7a\x58\x5a\x00", 6), "BZh9\x31\x41\x59\x26\x53\x59"};
  const std::string& magic = magics[(flags & 7) % 6];
  static constexpr std::size_t pieces[] = {1, 7, 4096, 256 * 1024};
  const std::size_t piece = pieces[(flags >> 3) & 3];
  std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
  bytes.insert(bytes.end(), in.rest(), in.rest() + in.left());
  file.set(bytes.data(), bytes.size());

  const Outcome first = readall(file.fd(), piece);
  const Outcome second = readall(file.fd(), piece == 1 ? 7 : 1);
  if (first.capped || second.capped) return 0;
  require(first.end == second.end, "reads of any size end alike");
  require(first.reason == second.reason, "and for the same reason");
  // Before a failure, corrupt data may decode to more or less wrong text,
  // depending on how much was asked for at a time.
  if (first.end == 0) require(first.text == second.text, "and give the same text");

  if (!bytes.empty()) severalthreads(file.fd(), bytes.size(), bytes[0]);

  if (bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) {
    std::string text;
    const bool accepted = fuzz::zlibgzip(bytes.data(), bytes.size(), text, kTextMax);
    if (text.size() >= kTextMax) return 0;
    if (first.end == 0) {
      require(accepted, "gzip data that zlib rejects never ends cleanly");
      require(text == first.text, "gzip decodes to zlib's text");
    }
  }
  return 0;
}
