// Where the reading rules may give a check another answer than the user
// expects, tallied while it reads: texts under a NUMERIC key that hold no
// number (they read as 0), and keys that compare equal only in the 99 bytes
// that are kept of them.
#pragma once

#include "seqcheck.h"

namespace engine {

// Record numbers count from the first record that the tallies cover, 1 up;
// 0 means none.  Every record whose keys were cut (neither a header nor a
// short record) is looked at once.
struct Surprises {
  // Records whose NUMERIC key k held no number: its text (after the blanks
  // the number reader skips, and a sign) begins with no digit, nor with a
  // point and a digit, and is no signed INF or NAN, so that it reads as 0.
  // An empty text is one of them.
  long long nonumber[SEQ_MAX_KEYS] = {};
  long long firstnonumber[SEQ_MAX_KEYS] = {};
  // The first record whose key k compared equal to its base's while one of
  // the two texts, or both, had been cut to its first 99 bytes: what lay
  // past them was never compared.  Only keys that the comparison reached
  // count (those before the deciding one, and that one).
  long long firstcutequal[SEQ_MAX_KEYS] = {};

  // Adds the tallies of the records that follow these, `later`, whose record
  // numbers count from the record after `recordsbefore`.
  void merge(const Surprises& later, long long recordsbefore) {
    for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
      if (firstnonumber[k] == 0 && later.firstnonumber[k] != 0)
        firstnonumber[k] = later.firstnonumber[k] + recordsbefore;
      nonumber[k] += later.nonumber[k];
      if (firstcutequal[k] == 0 && later.firstcutequal[k] != 0)
        firstcutequal[k] = later.firstcutequal[k] + recordsbefore;
    }
  }
  bool any() const {
    for (int k = 0; k < SEQ_MAX_KEYS; ++k)
      if (nonumber[k] != 0 || firstcutequal[k] != 0) return true;
    return false;
  }
  friend bool operator==(const Surprises&, const Surprises&) = default;
};

}  // namespace engine
