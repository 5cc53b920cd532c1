// The record loop's comparison state across the calls of one check: the
// base and the record being compared, the records counted, and what the
// check keeps for its caller (the fault, the first and last keys cut, the
// surprises, the progress).  Owned by a Checker; its caller's thread alone
// writes it, but for the progress, which any thread may read.
#pragma once

#include <span>
#include <stop_token>

#include "fastpath.h"
#include "fault.h"
#include "parts.h"
#include "progress.h"
#include "reader.h"
#include "record.h"
#include "seam.h"
#include "surprises.h"

namespace engine {

class Comparison {
 public:
  Comparison() = default;
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;

  // A start, before its input is opened: no keys kept, no surprises.
  void clear();
  // A start whose input is open: no record counted, the progress at zero
  // but for the input's `size`, of compressed data when `compressed`.
  void start(unsigned long long size, bool compressed = false);
  // Back to a new Checker's.
  void reset() {
    clear();
    start(0);
    fault_.clear();
  }
  // A call begins: the next record only becomes the base; no key is
  // spilled and no line kept, whichever rules the last call read by.
  void newbase() {
    first_ = true;
    prev_->clearstandard();
    cur_->clearstandard();
  }

  // Runs the fast record loop `fast` on the caller's reader `block` (by the
  // standard rules, FastPath::checkstandard on its records `standard`) up to
  // `stopat` records (`header`: the next record is the header line; false
  // once it is read), adding the records it reads; what it stops with.  At
  // a fault, the end of the input or a read error (not a pause, nor the
  // end of the reader's limit) fault() keeps what it compared.
  // The parts `further` on count in the progress; `source` is the reader's
  // source, if any, whose raw bytes are the bytes read.
  LoopStop fast(const FastPath& fast, BlockReader& block, StandardRecords* standard, const KeyPlan& plan,
                bool& header, long long stopat, std::span<const Further> further, const input::Source* source,
                std::stop_token stop);

  // Takes the answer of a part that the caller's reader has come to with
  // no fault: its first record compared with the base, as one pass would
  // have, then its records, fault and surprises.  True when the check
  // stops at `stop`: at a fault of its first record (then `rewind` is
  // where the next record starts, in the part), or at the part's own stop;
  // false when the part ran to the next with no fault, its last record the
  // base now.  Throws what the part's thread threw, where one pass would
  // have met it.  By the standard rules the part counts its lines from 1,
  // and `linesbefore` lines come before it.
  bool join(const KeyPlan& plan, const Part& part, long long linesbefore, LoopStop& stop, bool& rewind);

  // One record at a time, for a Pass (pass.h).  A record read: counted;
  // by the standard rules `line` is the line on which it starts, kept with
  // the keys cut into cur() next.
  void count(long long line = 0) {
    ++records_;
    line_ = line;
    cur_->line = line;
  }
  // Where the keys of the record being compared are cut.
  KeySet& cur() { return *cur_; }
  // The record counted last, its keys cut into cur() with `n` fields
  // (`zero`: its text ended at a zero byte before its keys were all cut;
  // `empty`: it is an empty line, read by the own rules): its surprises
  // tallied, its keys kept when it is the first cut, and it
  // compared with the base.  At a fault, fault() keeps what was compared,
  // the record's fields from `fields` when it is short (their lengths too:
  // by the standard rules a field may hold zero bytes).
  Step compare(const KeyPlan& plan, int n, bool zero, bool empty, const FieldSet& fields, int& position);
  // A run of records that counted `cutafter` before it (and a header
  // line) has stopped with `code`: notekeys() for the base and the record.
  void endrun(int code, int nkeys, long long cutafter) { notekeys(code, nkeys, cutafter, first_, *prev_, *cur_); }

  // Keeps the keys of the last record cut by a run of records that has
  // just stopped with `code`, `records()` records in, having cut none up to
  // record `cutafter` (those of earlier runs, and a header line): at a
  // fault the record at fault, `rec`; at a short record the one before it,
  // the base, if this run cut it; at an open quote the base, the record
  // before the one left open, unless there is none; at the end of the run or a pause the
  // base, unless there is none (`first`).  A read error leaves no record
  // known to be the last.  While no first record is kept, a run cuts at
  // most one record: the one kept as the last is then the first too.
  // `lines` come before those that the standard rules counted for them.
  void notekeys(int code, int nkeys, long long cutafter, bool first, const KeySet& base, const KeySet& rec,
                long long lines = 0);
  // Keeps in fault() what the answer `code` compared: after SEQ_ORDER and
  // SEQ_DUPLICATE every key of `base` and `rec`, after SEQ_SHORT the
  // fields `shortrec`; after any other answer it stays empty.
  void keepfault(int code, const KeyPlan& plan, const KeySet& base, const KeySet& rec, const FieldSet& shortrec);
  // The answer of a read error or a call that threw: no record is known to
  // be the last.
  void unknownlast() { haslast_ = false; }

  // Publishes the records counted and the `bytes` read.
  void publish(unsigned long long bytes) {
    progress_.records.store(records_, std::memory_order_relaxed);
    progress_.bytes.store(bytes, std::memory_order_relaxed);
  }
  void setsize(unsigned long long size) { progress_.size.store(size, std::memory_order_relaxed); }

  long long records() const { return records_; }
  // By the standard rules, the line on which the record counted last
  // starts (0 when none is); by the check's own rules, 0.
  long long line() const { return line_; }
  bool hasfirstkeys() const { return hasfirst_; }
  const Progress& progress() const { return progress_; }
  Fault& fault() { return fault_; }
  const Fault& fault() const { return fault_; }
  const Surprises& surprises() const { return surprises_; }
  const RecordKeys* firstkeys() const { return hasfirst_ ? &firstkeys_ : nullptr; }
  const RecordKeys* lastkeys() const { return haslast_ ? &lastkeys_ : nullptr; }
  // A Pass by the own rules stopped with `code` at the record counted
  // last, whose line holds an odd number of double quotes when `odd`
  // (Surprises::stopped).
  void stopped(int code, bool odd) { surprises_.stopped(code, odd, records_); }
  // The loop's answer after the call: a 0x1A that ended the text is tallied.
  void endmark() {
    if (surprises_.endmark == 0) surprises_.endmark = records_ + 1;
  }
  // Whether firstkeys() and lastkeys() keep a key longer than its slot
  // whole (Checker::keepwholekeys()).
  void keepwholekeys(bool whole) { wholekeys_ = whole; }
  // The input's lines end in a carriage return alone, read by the own rules.
  void crlines() { surprises_.crlines = true; }

 private:
  KeySet keysets_[2];
  KeySet* prev_ = &keysets_[0];  // the comparison base
  KeySet* cur_ = &keysets_[1];   // the record being compared
  long long records_ = 0;
  long long line_ = 0;           // line()
  bool first_ = true;            // the next record becomes the base
  Progress progress_;
  Fault fault_;                  // what the last call compared at its fault
  // The keys of the first and of the last record whose keys were cut since
  // the start, each while its flag is set.
  RecordKeys firstkeys_, lastkeys_;
  bool hasfirst_ = false, haslast_ = false;
  bool wholekeys_ = true;  // keepwholekeys()
  Surprises surprises_;          // of the records read since the start
};

}  // namespace engine
