// The whole check through seqcheck: arbitrary file bytes and a key table from
// the input, one start, then continues until the check ends.
// Input: a flags byte, the key table (input.h), then the file's bytes.
//   flags bit 0: first call with a mode that is neither start nor continue,
//   bits 1-2 choose it.
#include <climits>
#include <cstdint>

#include "input.h"
#include "seqcheck.h"

using fuzz::Answer;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile file;
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const fuzz::KeyTable keys(in);
  file.set(in.rest(), in.left());
  const long long total = fuzz::countrecords(in.rest(), in.left());

  const auto call = [&](int mode) {
    Answer a{-1, -1, -1};
    a.code = seqcheck(file.path(), mode, keys.nkeys, keys.keyptr.get(), keys.attr.get(),
                      keys.order.get(), &a.records, &a.position);
    require(a.code >= 0 && a.code <= 5, "a result from 0 to 5");
    return a;
  };

  if (flags & 1) {
    static constexpr int badmodes[] = {0, 3, -1, INT_MIN};
    require(call(badmodes[(flags >> 1) & 3]) == Answer{5, 0, 0}, "an unknown mode gives 5, 0, 0");
  }
  if (!keys.valid) {
    require(call(fuzz::kStart) == Answer{5, 0, 0}, "an unusable key table gives 5 on start");
    require(call(fuzz::kContinue) == Answer{5, 0, 0}, "an unusable key table gives 5 on continue");
    return 0;
  }

  long long before = 0;  // records at the last stop
  Answer a = call(fuzz::kStart);
  for (;;) {
    require(a.code == 0 || a.code == 2 || a.code == 3, "an unchanging regular file gives 0, 2 or 3");
    require(a.records <= total, "no more records than the file has");
    if (a.code == 0) break;
    require(a.records > before, "each stop is at a later record");
    if (a.code == 2)
      require(a.position >= 1 && a.position < keys.need && a.position <= 100,
              "a short record has 1..100 fields, fewer than the keys need");
    else
      require(a.position >= 1 && a.position <= keys.nkeys, "an order fault names a key 1..nkeys");
    before = a.records;
    a = call(fuzz::kContinue);
  }
  require(a == Answer{0, total, 0}, "the end comes with every record of the file counted");

  // The check is over and its file closed: a continue reads nothing, so
  // emptying the file changes nothing.
  file.set(nullptr, 0);
  require(call(fuzz::kContinue) == Answer{0, total, 0}, "a continue after the end answers the same");
  require(call(fuzz::kContinue) == Answer{0, total, 0}, "and again");
  return 0;
}
