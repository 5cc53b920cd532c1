// The fast path (block reads, keys cut from the block) against the plain
// path (byte-wise reads, delspace, splitcsv): the same answer on every call
// of a whole check.  The block size comes from the input, tiny ones included,
// so that every record and field boundary meets a block boundary.
// Input: a block-size byte, the key table (input.h), then the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "check.h"
#include "input.h"
#include "reader.h"

using engine::Path;
using fuzz::Answer;

namespace {

// 1 to 240 bytes, or a power of two from 8 bytes to 256 KiB.
std::size_t blocksizeof(std::uint8_t b) {
  return b < 240 ? std::size_t{b} + 1 : std::size_t{8} << (b - 240);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile file;
  fuzz::Input in(data, size);
  const std::size_t block = blocksizeof(in.byte());
  const fuzz::KeyTable keys(in);
  // Each block read moves the unfinished record to the front, so tiny blocks
  // cost time that grows with the square of a long line; long inputs get
  // blocks of at least 1/256 of their size, which still cut them anywhere.
  engine::BlockReader::setblock(std::max(block, in.left() / 256));
  file.set(in.rest(), in.left());
  const long long total = fuzz::countrecords(in.rest(), in.left());

  const auto call = [&](Path path, int mode) {
    Answer a{-1, -1, -1};
    a.code = engine::seqcheckpath(path, file.path(), mode, keys.nkeys, keys.keyptr.get(),
                                  keys.attr.get(), keys.order.get(), &a.records, &a.position);
    return a;
  };
  const auto both = [&](int mode, int callno) {
    const Answer fast = call(Path::Fast, mode), plain = call(Path::Plain, mode);
    if (!(fast == plain))
      std::fprintf(stderr, "call %d: fast {%d, %lld, %d}, plain {%d, %lld, %d}\n", callno,
                   fast.code, fast.records, fast.position, plain.code, plain.records,
                   plain.position);
    fuzz::require(fast == plain, "the fast and the plain path answer alike");
    return fast.code;
  };

  int callno = 1;
  int code = both(fuzz::kStart, callno);
  while (code == 2 || code == 3) {
    fuzz::require(callno <= total, "every stop is at a later record");
    code = both(fuzz::kContinue, ++callno);
  }
  both(fuzz::kContinue, ++callno);  // after the end, or with nothing to continue
  return 0;
}
