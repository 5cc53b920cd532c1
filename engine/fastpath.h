// The fast path's code for each instruction set it is built for, and the
// record loop that a Checker runs on it.  Everything here gives the same
// answers as the plain path (the tests' reference, tests/support/plainpath.h);
// only the speed differs.
#pragma once

#include <cstddef>

#include "marklines.h"
#include "reader.h"
#include "record.h"
#include "recordloop.h"

namespace engine {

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
