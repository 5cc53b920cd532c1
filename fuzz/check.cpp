// The whole check through seqcheck: arbitrary file bytes and a key table from
// the input, one start, then continues until the check ends.
// Input: a flags byte, the key table (input.h), then the file's bytes.
//   flags bit 0: first call with a mode that is neither start nor continue,
//   bits 1-2 choose it; bit 3: a continue before the start.
#include <climits>
#include <cstdint>

#include "input.h"
#include "seqcheck.h"
#include "source.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile file;
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const fuzz::KeyTable keys(in);
  file.set(in.rest(), in.left());
  // Each input is a check in a program just started: a start that opens
  // nothing leaves no check open.
  seqcheck("", SEQ_START, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  const long long total = fuzz::countrecords(in.rest(), in.left());
  // Bytes that begin like compressed data are decoded: the records are
  // those of the text they decode to, and data the decoder rejects is a
  // read error.  Only the counts of plain text are known here.
  const bool plain = input::open(file.fd())->kind() == input::Kind::Regular;

  const auto call = [&](int mode) {
    SeqResult a{-1, -1, -1};
    a.code = seqcheck(file.path(), mode, keys.nkeys, keys.keyptr.get(), keys.attr.get(),
                      keys.order.get(), &a.records, &a.position);
    require(a.code >= SEQ_COMPLETED && a.code <= SEQ_BAD_KEYS, "a result from 0 to 5");
    return a;
  };

  if ((flags & 8) && keys.valid)
    require(call(SEQ_CONTINUE) == SeqResult{SEQ_OPEN_ERROR, 0, 0}, "a continue before any start gives 1, 0, 0");
  if (flags & 1) {
    static constexpr int badmodes[] = {0, 3, -1, INT_MIN};
    require(call(badmodes[(flags >> 1) & 3]) == SeqResult{SEQ_BAD_KEYS, 0, 0}, "an unknown mode gives 5, 0, 0");
  }
  if (!keys.valid) {
    require(call(SEQ_START) == SeqResult{SEQ_BAD_KEYS, 0, 0}, "an unusable key table gives 5 on start");
    require(call(SEQ_CONTINUE) == SeqResult{SEQ_BAD_KEYS, 0, 0}, "an unusable key table gives 5 on continue");
    return 0;
  }

  long long before = 0;  // records at the last stop
  SeqResult a = call(SEQ_START);
  for (;;) {
    if (!plain && a.code == SEQ_READ_ERROR) {
      require(a.position == 0 && a.records >= before, "a read error counts the records read before it");
      require(call(SEQ_CONTINUE) == SeqResult{SEQ_OPEN_ERROR, 0, 0}, "nothing to continue after a read error");
      return 0;
    }
    require(a.code == SEQ_COMPLETED || a.code == SEQ_SHORT || a.code == SEQ_ORDER,
            "an unchanging regular file gives 0, 2 or 3, or 4 for data that is not its text");
    require(!plain || a.records <= total, "no more records than the file has");
    if (a.code == SEQ_COMPLETED) break;
    require(a.records > before, "each stop is at a later record");
    if (a.code == SEQ_SHORT)
      require(a.position >= 1 && a.position < keys.need && a.position <= SEQ_MAX_FIELDS,
              "a short record has 1..100 fields, fewer than the keys need");
    else
      require(a.position >= 1 && a.position <= keys.nkeys, "an order fault names a key 1..nkeys");
    before = a.records;
    a = call(SEQ_CONTINUE);
  }
  require(!plain || a == SeqResult{SEQ_COMPLETED, total, 0}, "the end comes with every record of the file counted");

  // The check is over and its file closed: a continue reads nothing, so
  // emptying the file changes nothing.
  file.set(nullptr, 0);
  require(call(SEQ_CONTINUE) == SeqResult{SEQ_COMPLETED, a.records, 0}, "a continue after the end answers the same");
  require(call(SEQ_CONTINUE) == SeqResult{SEQ_COMPLETED, a.records, 0}, "and again");
  return 0;
}
