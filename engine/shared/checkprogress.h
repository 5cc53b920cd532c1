// How far a check has come, as another thread may read it while the check
// runs.  The standard library only.
#pragma once

#include <atomic>

namespace engine {

// How far the check under way has come, published while it runs so that
// another thread may read it.  Updated every few thousand records and
// whenever a call returns, not for each record.
struct Progress {
  std::atomic<long long> records{0};           // records read since the start, every part of a split check
  std::atomic<unsigned long long> bytes{0};    // bytes of the file read since the start (raw bytes of a source)
  std::atomic<unsigned long long> size{0};     // the file's size at the start; 0 when unknown or a stream
  std::atomic<bool> compressed{false};         // bytes and size are of compressed data (format() is neither
                                               // Regular nor Stream), set by a start as it opens its input
};

}  // namespace engine
