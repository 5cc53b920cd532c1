// The fast path's code for each instruction set it is built for, and the
// record loop that a Checker runs on it.  Everything here gives the same
// answers as the plain path (the tests' reference, tests/support/plainpath.h);
// only the speed differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stop_token>

#include "marklines.h"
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

// The fast path built for one instruction set.
struct FastPath {
  // marklines() (marklines.h).
  MarkLines marklines;
  // cutkeys() (record.h).
  int (*cutkeys)(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out);
  // Reads, cuts and compares records until one is short or out of order,
  // or the input ends, or the loop pauses; publishes progress every 4096
  // records and once a block in a long line.
  LoopStop (*check)(RecordLoop& loop);
  // The same by the standard rules, for the records of `records`, which
  // reads loop.block: keys compared whole; loop.line is the line on which
  // the record counted last starts; and SEQ_OPEN_QUOTE when the input ends
  // inside the quotes of a record, which is counted and neither cut nor
  // compared (standard.h).
  LoopStop (*checkstandard)(RecordLoop& loop, StandardRecords& records);
};

const FastPath& fastpath(Simd simd);

// A record that comes in parts, from its first part rec[0, len) to its
// last: its keys cut part by part (PartCutter), into *n as cutkeys() would
// answer, and its fields into loop.shortfields (FieldCutter), for when it is
// short.  Returns how the record ended: Record, or Error when reading
// failed; Part when the loop was cancelled inside it.
Read cutparts(RecordLoop& loop, const char* rec, std::size_t len, int* n);

}  // namespace engine
