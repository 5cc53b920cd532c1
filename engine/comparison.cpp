/*
 * Carries one check's comparison state through three ways of reading: a whole run of the fast
 * loop, a part already checked elsewhere, and a record at a time. Each way counts records, tallies
 * surprises, and on a fault has keepfault() copy what was compared. notekeys() then settles which
 * record's keys stand as the last, reading records_ as already advanced, so the count is updated
 * before it is called. The base and the current record are reached through two pointers that can
 * trade places, so code after a step goes by the pointers and not by slot.
 */
#include "comparison.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "standard.h"

namespace engine {

// The kept keys stay in memory; with both flags down, firstkeys() and lastkeys() return null.
void Comparison::clear() {
  surprises_ = {};
  hasfirst_ = haslast_ = false;
}

// Relaxed stores are enough, since the progress values are plain counters and publish no other
// data to the thread reading them.
void Comparison::start(unsigned long long size, bool compressed) {
  records_ = 0;
  line_ = 0;
  first_ = true;
  progress_.records.store(0, std::memory_order_relaxed);
  progress_.bytes.store(0, std::memory_order_relaxed);
  progress_.size.store(size, std::memory_order_relaxed);
  progress_.compressed.store(compressed, std::memory_order_relaxed);
}

// The loop works on copies of the counters and pointers, which are written back before anything
// below reads them.
LoopStop Comparison::fast(const FastPath& fast, BlockReader& block, StandardRecords* standard,
                          const KeyPlan& plan, bool& header, long long stopat, std::span<const Further> further,
                          const input::Source* source, std::stop_token stop) {
  RecordLoop loop{block, plan, prev_, cur_, records_, first_, progress_};
  loop.source = source;
  // The loop writes a short record's fields straight into the fault, so keepfault() below gets its
  // own storage as `shortrec`.
  loop.shortfields = &fault_.fields;
  loop.header = header;
  loop.further = further;
  loop.stopat = stopat;
  loop.cancel = std::move(stop);
  loop.line = line_;
  // Taken before the loop moves records_. With 10 records counted and a header due it is 11, so a
  // short record 12 does not pass the header off as the last record cut.
  const long long cutafter = records_ + (header ? 1 : 0);
  const LoopStop got = standard != nullptr ? fast.checkstandard(loop, *standard) : fast.check(loop);
  line_ = loop.line;
  prev_ = loop.prev;
  cur_ = loop.cur;
  records_ = loop.records;
  first_ = loop.first;
  header = loop.header;
  surprises_.merge(loop.surprises, 0);  // numbered from the start already
  surprises_.stopped(got.code, loop.oddquotes, records_);
  notekeys(got.code, plan.nkeys, cutafter, first_, *prev_, *cur_);
  if (got.code != kLoopPaused && !(got.code == SEQ_COMPLETED && block.atlimit()))
    keepfault(got.code, plan, *prev_, *cur_, fault_.fields);
  return got;
}

bool Comparison::join(const KeyPlan& plan, const Part& p, long long linesbefore, LoopStop& stop, bool& rewind) {
  rewind = false;
  if (p.hasfirst && !first_) {
    // Its first record against our last, as one pass would have compared them.
    KeySet first = p.firstkeys;
    if (first.line > 0) first.line += linesbefore;  // counted in the part
    KeySet* base = prev_;
    KeySet* rec = &first;
    bool nobase = false;
    int position = 0;
    // Its first record's numbers are among its own surprises.
    tallycutequal(plan, *base, *rec, records_ + 1, surprises_);
    if (const Step st = step(plan, plan.need, base, rec, nobase, &position); st != Step::Next) {
      // Out of order or a duplicate: one pass goes on right after that record.
      tallynumbers(plan, first, records_ + 1, surprises_);
      keepfault(static_cast<int>(st), plan, *prev_, p.firstkeys, fault_.fields);
      ++records_;
      surprises_.stopped(static_cast<int>(st), p.firstodd, records_);
      line_ = first.line > 0 ? first.line : linesbefore + 1;  // blank lines may come before it
      notekeys(static_cast<int>(st), plan.nkeys, records_ - 1, false, *prev_, first);
      stop = {static_cast<int>(st), position};
      rewind = true;
      return true;
    }
  }
  if (p.failure) std::rethrow_exception(p.failure);
  assert(p.stop.code != kLoopPaused);
  // Merged before records_ grows, because the part numbers its records from its own start.
  surprises_.merge(p.surprises, records_, linesbefore);
  keepfault(p.stop.code, plan, *p.atbase, *p.atrec, p.shortfields);
  records_ += p.records;
  if (p.records > 0) line_ = linesbefore + p.line;
  // records_ already includes the part, so subtracting gives the count before it: 150 less 50 is
  // 100.
  notekeys(p.stop.code, plan.nkeys, records_ - p.records, p.nobase, *p.atbase, *p.atrec, linesbefore);
  if (p.stop.code == SEQ_COMPLETED && p.block->atlimit()) {
    // Through to the next part with no fault: its last record is the base.
    if (p.records > 0) {
      *prev_ = *p.atbase;
      if (prev_->line > 0) prev_->line += linesbefore;
      first_ = false;
    }
    return false;
  }
  stop = p.stop;
  return true;
}

Step Comparison::compare(const KeyPlan& plan, int n, bool zero, bool empty, const FieldSet& fields, int& position) {
  if (n < plan.need && empty) surprises_.emptyline(records_);
  if (n >= plan.need) {
    if (zero) cur_->flags |= kZeroEnded;
    if (empty) cur_->flags |= kEmptyLine;
    // Must come before step(), which may make this record the base and end the `first_` state.
    looksurprises(plan, *prev_, *cur_, first_, records_, surprises_);
    if (!hasfirst_) {
      keepkeys(*cur_, plan.nkeys, records_, firstkeys_, 0, wholekeys_);
      hasfirst_ = true;
    }
  }
  const Step s = step(plan, n, prev_, cur_, first_, &position);
  if (s == Step::Short) {
    fault_.fields.count = n;
    for (int i = 0; i < n; ++i) {
      fault_.fields.len[i] = fields.len[i];
      std::memcpy(fault_.fields.text[i], fields.text[i], fields.len[i] + 1u);
    }
  }
  if (s != Step::Next) keepfault(static_cast<int>(s), plan, *prev_, *cur_, fault_.fields);
  return s;
}

void Comparison::notekeys(int code, int nkeys, long long cutafter, bool first, const KeySet& base,
                          const KeySet& rec, long long lines) {
  switch (code) {
    case SEQ_ORDER:
    case SEQ_DUPLICATE:
      keepkeys(rec, nkeys, records_, lastkeys_, lines, wholekeys_);
      haslast_ = true;
      break;
    case SEQ_SHORT:
      // A base from an earlier run was noted when that run stopped, so lastkeys_ is left alone.
      if (records_ - 1 > cutafter) {
        keepkeys(base, nkeys, records_ - 1, lastkeys_, lines, wholekeys_);
        haslast_ = true;
      }
      break;
    case SEQ_OPEN_QUOTE:  // the record left open was counted, not cut: the base is the one before it
      if (!first) {
        keepkeys(base, nkeys, records_ - 1, lastkeys_, lines, wholekeys_);
        haslast_ = true;
      }
      break;
    case SEQ_READ_ERROR:
      haslast_ = false;
      break;
    default:  // the end of the run, or a pause
      if (!first) {
        keepkeys(base, nkeys, records_, lastkeys_, lines, wholekeys_);
        haslast_ = true;
      }
      break;
  }
  if (!hasfirst_ && haslast_) {
    firstkeys_ = lastkeys_;
    hasfirst_ = true;
  }
}

void Comparison::keepfault(int code, const KeyPlan& plan, const KeySet& base, const KeySet& rec,
                           const FieldSet& shortrec) {
  const int nfields = shortrec.count;  // before the clear: `shortrec` may be fault_.fields
  fault_.clear();
  if (code == SEQ_ORDER || code == SEQ_DUPLICATE) {
    fault_.code = code;
    fault_.nkeys = plan.nkeys;
    for (int k = 0; k < plan.nkeys; ++k) {
      fault_.baselen[k] = base.len[k];
      fault_.keylen[k] = rec.len[k];
      // The extra byte carries the terminator; a length-based copy also keeps zero bytes inside a
      // key.
      std::memcpy(fault_.base[k], base.text[k], base.len[k] + 1u);
      std::memcpy(fault_.keys[k], rec.text[k], rec.len[k] + 1u);
      fault_.longbase[k] = std::string_view(base.spill[k]);
      fault_.longkey[k] = std::string_view(rec.spill[k]);
    }
  } else if (code == SEQ_SHORT) {
    fault_.code = code;
    // Fields already in place are not copied onto themselves; just their count is put back after
    // the clear.
    if (&shortrec != &fault_.fields) fault_.fields = shortrec;
    fault_.fields.count = nfields;
  }
}

}  // namespace engine
