// The fast path (block reads, keys cut from the block) against the plain
// path (byte-wise reads, delspace, splitcsv): the same answer on every call
// of a whole check.  The block size comes from the input, tiny ones included,
// so that every record and field boundary meets a block boundary.
// Input: a block-size byte, the key table (input.h), then the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "checker.h"
#include "input.h"
#include "reader.h"

using engine::Path;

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
  // Each block is a read of its own, so tiny blocks of a long input cost
  // many system calls; long inputs get blocks of at least 1/256 of their
  // size, which still cut its lines into parts anywhere.
  engine::Checker fast(Path::Fast, std::max(block, in.left() / 256)), plain(Path::Plain);
  file.set(in.rest(), in.left());
  const long long total = fuzz::countrecords(in.rest(), in.left());

  const auto call = [&](engine::Checker& checker, int mode) {
    return checker.run(file.path(), mode, keys.nkeys, keys.keyptr.get(), keys.attr.get(), keys.order.get());
  };
  const auto both = [&](int mode, int callno) {
    const SeqResult f = call(fast, mode), p = call(plain, mode);
    if (!(f == p))
      std::fprintf(stderr, "call %d: fast {%d, %lld, %d}, plain {%d, %lld, %d}\n", callno, f.code,
                   f.records, f.position, p.code, p.records, p.position);
    fuzz::require(f == p, "the fast and the plain path answer alike");
    return f.code;
  };

  int callno = 1;
  int code = both(SEQ_START, callno);
  while (code == SEQ_SHORT || code == SEQ_ORDER) {
    fuzz::require(callno <= total, "every stop is at a later record");
    code = both(SEQ_CONTINUE, ++callno);
  }
  both(SEQ_CONTINUE, ++callno);  // after the end, or with nothing to continue
  return 0;
}
