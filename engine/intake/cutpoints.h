// How a check cuts a big plain file into parts, checked at once.
#pragma once

#include <functional>

#include "disk.h"

namespace engine {

// How a fast Checker cuts what is left of a big file into parts, checked at
// once, each but the first on a thread of its own.
struct Split {
  static constexpr unsigned long long kDefaultPart = 2 * 1024 * 1024;
  static constexpr int kMaxParts = 64;  // parts at most, whatever the processors
  // The fewest bytes of a part: a call with fewer than twice this many
  // bytes of the file left reads them in one pass.  0 never splits.
  unsigned long long part = kDefaultPart;
  // Parts at most: 0 for as many as the processors this process may run on
  // (its CPU affinity, usablecpus()); never more than kMaxParts.
  int most = 0;
  // True when bytes [from, to) of the open file are best read as one
  // stream (disk.h's onestream(), a spinning disk); then no split.
  std::function<bool(int fd, unsigned long long from, unsigned long long to)> onestream = engine::onestream;
};

}  // namespace engine
