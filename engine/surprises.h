// Where the reading rules may give a check another answer than the user
// expects, tallied while it reads: texts under a NUMERIC key that hold no
// number (they read as 0) or go on after their number (only the number is
// compared), keys that compare equal only in the 99 bytes
// that are kept of them, records whose text a zero byte ended before their
// keys were all cut, text after a 0x1A that ended the input, a record at
// fault whose quotes stay open at its line end, lines that end in a
// carriage return alone, read by the own rules, and empty lines read as
// records by them.
#pragma once

#include <cstring>

#include "vocabulary.h"

namespace engine {

// Record numbers count from the first record that the tallies cover, 1 up;
// 0 means none.  Every record whose keys were cut (neither a header nor a
// short record) is looked at once.
struct Surprises {
  // Records whose NUMERIC key k held no number: its text (after the white
  // space the number reader skips, blank, tab, line feed, vertical tab, form
  // feed and carriage return, and a sign) begins with no digit, nor with a
  // point and a digit, and is no signed INF or NAN, so that it reads as 0.
  // An empty text is one of them.
  long long nonumber[SEQ_MAX_KEYS] = {};
  long long firstnonumber[SEQ_MAX_KEYS] = {};
  // Records whose NUMERIC key k held a number and more after it: its text
  // goes on past what the number reader reads (engine::morethannumber(),
  // by the check's number format), as "10,50" and "12kg" do.  With the
  // first such record, its key text whole.
  long long morethan[SEQ_MAX_KEYS] = {};
  long long firstmorethan[SEQ_MAX_KEYS] = {};
  char firstmoretext[SEQ_MAX_KEYS][SEQ_FIELD_SIZE] = {};
  // The first record whose key k compared equal to its base's while one of
  // the two texts, or both, had been cut to its first 99 bytes: what lay
  // past them was never compared.  Only keys that the comparison reached
  // count (those before the deciding one, and that one).
  long long firstcutequal[SEQ_MAX_KEYS] = {};
  // Records whose text a zero byte ended before every key field was cut
  // and the fields a record must have were seen: what stood after it, a
  // key's text or a field, was never read.  A zero byte past them changes
  // nothing and is not counted; nor are short records.
  long long zeroended = 0;
  long long firstzeroended = 0;
  // When the input ended at a 0x1A with more than line ends and further
  // 0x1A bytes after it: the records read before it, plus 1 (so 1 for a
  // 0x1A before the first record); 0 when not.  Set by a check that
  // completes, from the bytes after the 0x1A: in a file or compressed
  // data, all of them; in a stream, those already read with it.
  long long endmark = 0;
  // By the check's own rules, the first record at which the check stopped
  // (short, out of order or a duplicate) whose line holds an odd number of
  // double quotes, so that its quotes stay open at its line end: most
  // likely quoted text that goes on over several lines, which the
  // standard rules read as one record.  0 when none; always 0 by the
  // standard rules.
  long long firstopenquote = 0;
  // By the check's own rules, when the input's lines end in a carriage
  // return alone (CheckInput::crlines()): those are no line ends there, so
  // that the lines up to each line feed were read as one record.
  bool crlines = false;
  // By the check's own rules, records that were empty lines (nothing but
  // carriage returns before their line feed; a header line is no record
  // here), which the standard rules pass over as no record; with the first.
  long long emptylines = 0;
  long long firstemptyline = 0;
  // By the standard rules, the line on which each first record above
  // starts: firstnonumber[k]'s, firstmorethan[k]'s, firstzeroended's; 0
  // by the check's own rules (a record is a line there), and while there
  // is no such record.
  long long nonumberline[SEQ_MAX_KEYS] = {};
  long long morethanline[SEQ_MAX_KEYS] = {};
  long long zeroendedline = 0;

  // Adds the tallies of the records that follow these, `later`, whose record
  // numbers count from the record after `recordsbefore`, and whose lines
  // from the line after `linesbefore`.
  void merge(const Surprises& later, long long recordsbefore, long long linesbefore = 0) {
    const auto line = [linesbefore](long long l) { return l > 0 ? l + linesbefore : 0; };
    for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
      if (firstnonumber[k] == 0 && later.firstnonumber[k] != 0) {
        firstnonumber[k] = later.firstnonumber[k] + recordsbefore;
        nonumberline[k] = line(later.nonumberline[k]);
      }
      nonumber[k] += later.nonumber[k];
      if (firstmorethan[k] == 0 && later.firstmorethan[k] != 0) {
        firstmorethan[k] = later.firstmorethan[k] + recordsbefore;
        morethanline[k] = line(later.morethanline[k]);
        std::memcpy(firstmoretext[k], later.firstmoretext[k], sizeof firstmoretext[k]);
      }
      morethan[k] += later.morethan[k];
      if (firstcutequal[k] == 0 && later.firstcutequal[k] != 0)
        firstcutequal[k] = later.firstcutequal[k] + recordsbefore;
    }
    if (firstzeroended == 0 && later.firstzeroended != 0) {
      firstzeroended = later.firstzeroended + recordsbefore;
      zeroendedline = line(later.zeroendedline);
    }
    zeroended += later.zeroended;
    if (endmark == 0 && later.endmark != 0) endmark = later.endmark + recordsbefore;
    if (firstopenquote == 0 && later.firstopenquote != 0) firstopenquote = later.firstopenquote + recordsbefore;
    crlines = crlines || later.crlines;
    if (firstemptyline == 0 && later.firstemptyline != 0) firstemptyline = later.firstemptyline + recordsbefore;
    emptylines += later.emptylines;
  }
  // Record number `record` was an empty line.
  void emptyline(long long record) {
    if (emptylines++ == 0) firstemptyline = record;
  }
  // A check by the own rules stopped with `code` at record `record`,
  // whose line holds an odd number of double quotes when `odd`: the first
  // such record at a fault (short, out of order, a duplicate) is kept.
  void stopped(int code, bool odd, long long record) {
    if (odd && firstopenquote == 0 && (code == SEQ_SHORT || code == SEQ_ORDER || code == SEQ_DUPLICATE))
      firstopenquote = record;
  }
  bool any() const {
    for (int k = 0; k < SEQ_MAX_KEYS; ++k)
      if (nonumber[k] != 0 || morethan[k] != 0 || firstcutequal[k] != 0) return true;
    return zeroended != 0 || endmark != 0 || firstopenquote != 0 || crlines || emptylines != 0;
  }
  friend bool operator==(const Surprises&, const Surprises&) = default;
};

}  // namespace engine
