// The state of the fast record loop that a Checker runs (fastpath.h), and
// where it stops: what the loops of each instruction set (fastpath.h) and
// of the standard rules (standard.h) share, below both.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <stop_token>

#include "progress.h"
#include "reader.h"
#include "record.h"

namespace engine {

// The progress of a part of the file read further on at the same time, from
// byte `from` on: its records and bytes are added to the loop's own.
struct Further {
  const Progress* progress;
  unsigned long long from;
};

// The state of a check that the fast record loop reads and updates.
struct RecordLoop {
  BlockReader& block;
  const KeyPlan& plan;
  KeySet* prev;       // the comparison base
  KeySet* cur;        // the record being cut
  long long records;  // read since the start
  bool first;         // the next record only becomes the base
  Progress& progress;
  // The next record is the file's header line: it is counted, and neither
  // compared nor made the base.
  bool header = false;
  // The loop pauses once `records` reaches this.
  long long stopat = std::numeric_limits<long long>::max();
  // The loop pauses at its next read once a stop is requested.
  std::stop_token cancel{};
  // The parts read further on at the same time.
  std::span<const Further> further{};
  // The source that `block` reads, if any: its raw bytes are the bytes read.
  const input::Source* source = nullptr;
  // Where the loop puts the fields of a short record at which it stops, if
  // anywhere (written over by records in parts as they come, too).
  FieldSet* shortfields = nullptr;
  // The surprises of the records the loop has cut, numbered as `records`.
  Surprises surprises{};
  // By the standard rules (FastPath::checkstandard), the line on which the record
  // counted last starts; by the check's own rules it stays as it is.
  long long line = 0;
  // By the check's own rules, when the loop stopped at the record it
  // counted last (a fault, or a pause at `stopat`): that its line holds an
  // odd number of double quotes (oddquotes()).  False by the standard rules.
  bool oddquotes = false;
};

// Where the record loop stopped: SEQ_COMPLETED, SEQ_READ_ERROR, or
// SEQ_SHORT, SEQ_ORDER and SEQ_DUPLICATE with the position Checker::run
// reports, or kLoopPaused (stopat reached, or cancelled) with the loop ready
// to go on.
constexpr int kLoopPaused = -1;
struct LoopStop {
  int code;
  int position;
};

// Publishes how far `loop` has come, `records` records in.
inline void publish(const RecordLoop& loop, long long records) {
  unsigned long long bytes = loop.source != nullptr ? loop.source->rawconsumed() : loop.block.consumed();
  for (const Further& f : loop.further) {
    records += f.progress->records.load(std::memory_order_relaxed);
    const unsigned long long to = f.progress->bytes.load(std::memory_order_relaxed);
    bytes += to > f.from ? to - f.from : 0;
  }
  loop.progress.records.store(records, std::memory_order_relaxed);
  loop.progress.bytes.store(bytes, std::memory_order_relaxed);
}

}  // namespace engine
