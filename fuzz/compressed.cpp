// The check of compressed text held to the check of the same text plain:
// the fuzzer's text is compressed here (gzip by zlib, or zstd), in one
// member or frame or two, and checked through the input library as a file;
// every call of the whole check must answer as on the plain text.  Damaged
// data too: cut short inside a member or frame, or with one byte changed;
// then no check may complete unless zlib accepts the gzip data, and then it
// answers as the text zlib decodes to.
// Input: a flags byte (bit 0: zstd, else gzip; bit 1: two members or frames,
// split at a point from the next byte; bits 2-3: 0 intact, 1 cut short,
// 2 a byte changed), two position bytes, the key table (input.h), then the text.
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

#include "checker.h"
#include "input.h"
#include "zlibgzip.h"
#include "source.h"

using fuzz::require;

namespace {

std::string zstd(const std::uint8_t* text, std::size_t size) {
  std::string out(ZSTD_compressBound(size), '\0');
  const std::size_t n = ZSTD_compress(out.data(), out.size(), text, size, 1);
  require(!ZSTD_isError(n), "ZSTD_compress");
  out.resize(n);
  return out;
}

// Every call of a whole check: the start, then a continue after each stop.
std::vector<SeqResult> checkall(engine::Checker& checker, const char* path, const engine::Description& d) {
  std::vector<SeqResult> calls{checker.run(path, SEQ_START, d)};
  while (calls.back().code == SEQ_ORDER || calls.back().code == SEQ_SHORT || calls.back().code == SEQ_DUPLICATE)
    calls.push_back(checker.run(path, SEQ_CONTINUE, d));
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile plainfile, packedfile;
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte(), at1 = in.byte(), at2 = in.byte();
  const fuzz::KeyTable table(in);
  if (!table.valid) return 0;  // the differential target holds refused tables
  const engine::Description keys = table.description();
  const std::uint8_t* text = in.rest();
  const std::size_t n = in.left();

  const bool usezstd = flags & 1;
  const auto pack = [&](const std::uint8_t* t, std::size_t len) { return usezstd ? zstd(t, len) : fuzz::gzip(t, len); };
  std::string packed;
  std::vector<std::size_t> ends;  // where each member or frame ends
  if (flags & 2) {
    const std::size_t split = n * at1 / 256;
    packed = pack(text, split);
    ends.push_back(packed.size());
    packed += pack(text + split, n - split);
  } else {
    packed = pack(text, n);
  }
  ends.push_back(packed.size());

  const int damage = (flags >> 2) & 3;
  if (damage == 1) {
    packed.resize(packed.size() * at2 / 256);
  } else if (damage == 2) {
    packed[packed.size() * at2 / 256] ^= static_cast<char>(at1 | 1);
  }
  packedfile.set(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size());

  engine::Checker checker;
  const std::vector<SeqResult> got = checkall(checker, packedfile.path(), keys);
  // Text that itself begins like compressed data is decoded again when it
  // stands in a file of its own: it has no plain file to be held to.
  const auto heldto = [&](const std::string& text) {
    plainfile.set(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (input::open(plainfile.fd())->kind() != input::Kind::Regular) return true;
    engine::Checker reference;
    return got == checkall(reference, plainfile.path(), keys);
  };
  const bool failed = got.back().code == SEQ_READ_ERROR;
  if (failed) require(!checker.readerror().empty(), "a read error says why");
  const std::string whole(reinterpret_cast<const char*>(text), n);
  if (damage == 0) {
    require(heldto(whole), "compressed text answers as the same text plain");
    return 0;
  }
  // Damage to the magic makes other data of it, plain text most likely.
  const std::size_t magic = usezstd ? 4 : 2;
  if (packed.empty()) require(heldto(""), "nothing left is an empty text");
  if (packed.size() < magic || (damage == 2 && packed.size() * at2 / 256 < magic)) return 0;
  if (!usezstd) {
    std::string decoded;
    if (!fuzz::zlibgzip(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(), decoded)) require(failed, "gzip data that zlib rejects never completes");
    else if (!failed) require(heldto(decoded), "damaged gzip data that still decodes answers as its text");
  } else if (damage == 1) {
    if (packed.size() == ends.front() && ends.size() == 2)
      require(heldto(whole.substr(0, n * at1 / 256)), "a cut between frames leaves the first frame's text");
    else
      require(failed, "zstd data cut inside a frame never completes");
  }
  return 0;
}
