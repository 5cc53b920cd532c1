// The fast path (block reads, keys cut from the block), built for each
// instruction set, one of them checking in 2 to 8 parts at once, against the
// plain path (byte-wise reads, delspace, splitcsv): the same answer on every
// call of a whole check, the same texts at each fault and the same
// surprises so far, and the same line of each answer's record, with the
// delimiter, header, unique keys, number format and reading rules (the
// check's own or the standard rules of CSV) drawn too.  The block size comes from the input, tiny ones included, so that
// every record and field boundary meets a block boundary.
// Input: a block-size byte, the key table, the reading byte (input.h), then
// the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "checker.h"
#include "input.h"
#include "plainpath.h"
#include "reader.h"

using testing_support::Path;

namespace {

// 1 to 240 bytes, or a power of two from 8 bytes to 256 KiB.
std::size_t blocksizeof(std::uint8_t b) {
  return b < 240 ? std::size_t{b} + 1 : std::size_t{8} << (b - 240);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile file;
  fuzz::Input in(data, size);
  const std::uint8_t blockbyte = in.byte();
  const std::size_t block = blocksizeof(blockbyte);
  const int parts = 2 + blockbyte % 7;  // 2 to 8
  const fuzz::KeyTable table(in);
  const fuzz::Reading reading(in);
  const engine::Description keys = reading.describe(table);
  // Each block is a read of its own, so tiny blocks of a long input cost
  // many system calls; long inputs get blocks of at least 1/256 of their
  // size, which still cut its lines into parts anywhere.
  const std::size_t fastblock = std::max(block, in.left() / 256);
  // The wide one cuts every call into `parts` parts at once where it can,
  // the narrow one never.  Checkers are made once for each block size and
  // number of parts and kept:
  // making their buffers anew for each input would cost more than the check,
  // and each input's start must forget the last input's check anyway.
  struct Fast {
    testing_support::Checker wide, narrow;
    Fast(std::size_t b, int parts)
        : wide(Path::Fast, b, engine::Simd::Avx2, {.part = 1, .most = parts, .onestream = {}}),
          narrow(Path::Fast, b, engine::Simd::Sse2, {.part = 0}) {}
  };
  static std::map<std::pair<std::size_t, int>, std::unique_ptr<Fast>> kept;
  static testing_support::Checker plain(Path::Plain);
  std::unique_ptr<Fast>& made = kept[{fastblock, parts}];
  if (!made) made = std::make_unique<Fast>(fastblock, parts);
  engine::Checker &wide = made->wide, &narrow = made->narrow;
  file.set(in.rest(), in.left());

  const auto call = [&](engine::Checker& checker, int mode) {
    return checker.run(file.path(), mode, keys);
  };
  const auto both = [&](int mode, int callno) {
    const SeqResult p = call(plain, mode);
    for (engine::Checker* fast : {&wide, &narrow}) {
      const SeqResult f = call(*fast, mode);
      if (!(f == p))
        std::fprintf(stderr, "call %d: fast (%s) {%d, %lld, %d}, plain {%d, %lld, %d}\n", callno,
                     fast == &wide ? "AVX2, in parts" : "SSE2", f.code, f.records,
                     f.position,
                     p.code, p.records, p.position);
      fuzz::require(f == p, "the fast and the plain path answer alike");
      fuzz::require(fast->fault() == plain.fault(), "the fast and the plain path keep the same fault texts");
      if (fast->line() != plain.line())
        std::fprintf(stderr, "call %d: fast (%s) line %lld, plain line %lld\n", callno,
                     fast == &wide ? "AVX2, in parts" : "SSE2", fast->line(), plain.line());
      fuzz::require(fast->line() == plain.line(), "the fast and the plain path give the same line");
      // The surprises of this input's check: after a read error they cover
      // some of the records read, and a refused key table, or a failed
      // continue, leaves those of whatever check each Checker had before.
      const bool tallied = p.code == SEQ_COMPLETED || p.code == SEQ_ORDER || p.code == SEQ_SHORT ||
                           p.code == SEQ_DUPLICATE || p.code == SEQ_OPEN_QUOTE;
      const engine::Surprises &fs = fast->surprises(), &ps = plain.surprises();
      // The first and last records' keys, with their numbers and lines.
      const auto same = [](const engine::RecordKeys* a, const engine::RecordKeys* b) {
        return a == nullptr ? b == nullptr : b != nullptr && *a == *b && a->record == b->record && a->line == b->line;
      };
      const auto show = [](const engine::RecordKeys* a) {
        if (a == nullptr) return std::string("-");
        std::string t = std::to_string(a->record) + "@" + std::to_string(a->line) + " [";
        for (int k = 0; k < a->nkeys; ++k) t += std::string(a->key(k)) + "|";
        return t + "]";
      };
      if (tallied && !(same(fast->firstkeys(), plain.firstkeys()) && same(fast->lastkeys(), plain.lastkeys())))
        std::fprintf(stderr, "call %d (code %d): fast first %s last %s; plain first %s last %s\n", callno, p.code,
                     show(fast->firstkeys()).c_str(), show(fast->lastkeys()).c_str(), show(plain.firstkeys()).c_str(),
                     show(plain.lastkeys()).c_str());
      if (tallied)
        fuzz::require(same(fast->firstkeys(), plain.firstkeys()) && same(fast->lastkeys(), plain.lastkeys()),
                      "the fast and the plain path keep the same first and last keys, numbers and lines");
      if (tallied && !(fs == ps))
        for (int k = 0; k < SEQ_MAX_KEYS; ++k)
          std::fprintf(stderr,
                       "call %d, key %d: fast (%s) no number %lld first %lld, more %lld first %lld, cut equal %lld; "
                       "plain %lld %lld, %lld %lld, %lld\n",
                       callno, k + 1, fast == &wide ? "AVX2, in parts" : "SSE2", fs.nonumber[k], fs.firstnonumber[k],
                       fs.morethan[k], fs.firstmorethan[k], fs.firstcutequal[k], ps.nonumber[k], ps.firstnonumber[k],
                       ps.morethan[k], ps.firstmorethan[k], ps.firstcutequal[k]);
      if (tallied && !(fs == ps))
        std::fprintf(stderr,
                     "call %d: fast (%s) zero-ended %lld first %lld, end mark %lld, open quote %lld; "
                     "plain %lld %lld, %lld, %lld\n",
                     callno, fast == &wide ? "AVX2, in parts" : "SSE2", fs.zeroended, fs.firstzeroended, fs.endmark,
                     fs.firstopenquote, ps.zeroended, ps.firstzeroended, ps.endmark, ps.firstopenquote);
      fuzz::require(!tallied || fs == ps, "the fast and the plain path tally the same surprises");
    }
    return p;
  };

  // Bytes that begin like compressed data are decoded, so the records are
  // those of the text they decode to: each stop is held to come later than
  // the one before, which no count of the raw bytes bounds.
  int callno = 1;
  SeqResult stop = both(SEQ_START, callno);
  fuzz::require(stop.code != SEQ_BAD_KEYS || !table.valid || !reading.valid(), "a usable description is taken");
  fuzz::require(stop.code != SEQ_OPEN_QUOTE || reading.rules == engine::Rules::Standard,
                "only the standard rules leave a quote open");
  const auto fault = [](int code) { return code == SEQ_SHORT || code == SEQ_ORDER || code == SEQ_DUPLICATE; };
  // Compressed bytes may decode to a hundred thousand faults, each a call
  // of three checks: the first few thousand are compared, so that one input
  // never takes the fuzzer's time (past its 10-second limit).
  constexpr int kMostCalls = 3000;
  while (fault(stop.code)) {
    if (callno == kMostCalls) return 0;
    const long long before = stop.records;
    stop = both(SEQ_CONTINUE, ++callno);
    fuzz::require(!fault(stop.code) || stop.records > before, "every stop is at a later record");
  }
  const SeqResult after = both(SEQ_CONTINUE, ++callno);  // after the end, or with nothing to continue
  fuzz::require(stop.code != SEQ_OPEN_QUOTE || after.code == SEQ_OPEN_ERROR, "an open quote ends the check");
  return 0;
}
