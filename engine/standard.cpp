#include "standard.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bytes16.h"

namespace engine {

StandardCutter::StandardCutter(const KeyPlan& plan, KeySet& out, FieldSet* fields)
    : plan_(plan), out_(&out), fields_(fields), step_(plan.delimiter, plan.escape), key_(plan.want[0]) {
  out.flags = 0;
  if (allcut(plan, 0)) {  // no key: nothing to cut, nothing a record must have
    done_ = true;
    n_ = 1;
  }
}

StandardCutter::StandardCutter(const KeyPlan& plan, FieldSet& fields)
    : plan_(plan), out_(nullptr), fields_(&fields), step_(plan.delimiter, plan.escape), key_(-1) {
  if (allcut(plan, 0)) {
    done_ = true;
    n_ = 1;
  }
}

void StandardCutter::putkept(char b) {
  if (fields_ != nullptr && j_ < SEQ_FIELD_SIZE - 1) fields_->text[field_][j_] = b;
  if (key_ >= 0) {
    if (j_ < SEQ_FIELD_SIZE - 1) {
      out_->text[key_][j_] = b;
    } else {
      Spill& spill = out_->spill[key_];
      if (j_ == SEQ_FIELD_SIZE - 1) spill.assign(out_->text[key_], j_);
      spill.push_back(b);
    }
  }
}

void StandardCutter::putrun(const char* p, std::size_t n) {
  constexpr std::size_t kKept = SEQ_FIELD_SIZE - 1;
  if (fields_ != nullptr && j_ < kKept) std::memcpy(fields_->text[field_] + j_, p, std::min(n, kKept - j_));
  if (key_ >= 0) {
    char* const text = out_->text[key_];
    Spill& spill = out_->spill[key_];
    if (j_ + n <= kKept) {
      std::memcpy(text + j_, p, n);
    } else {
      const std::size_t fits = j_ < kKept ? kKept - j_ : 0;
      std::memcpy(text + j_, p, fits);
      if (j_ <= kKept) spill.assign(text, kKept);
      spill.append(p + fits, n - fits);
    }
  }
  j_ += n;
}

void StandardCutter::endfield() {
  const std::size_t kept = j_ < SEQ_FIELD_SIZE - 1 ? j_ : SEQ_FIELD_SIZE - 1;
  if (fields_ != nullptr) {
    fields_->text[field_][kept] = '\0';
    fields_->len[field_] = static_cast<unsigned char>(kept);  // zero bytes in it are text
    fields_->count = field_ + 1;
  }
  if (key_ >= 0) {
    out_->text[key_][kept] = '\0';
    out_->len[key_] = static_cast<unsigned char>(kept);
    if (j_ <= kept) out_->spill[key_].clear();
  }
}

void StandardCutter::feed(const char* p, std::size_t len) {
  const Bytes16 delimiter = broadcast16(plan_.delimiter);
  const Bytes16 escape = broadcast16(plan_.escape);
  const unsigned escapes = plan_.escape != '\0' ? 0xFFFF : 0;  // no escape byte: none looked for
  for (const char* const end = p + len; p < end && !done_; ++p) {
    // A run of text that leaves the reading as it is, sixteen bytes at a
    // time: in quotes up to a quote or an escape, in a field without them
    // up to a delimiter, line feed or carriage return.
    if (!held_ && ((step_.quoted() && !step_.escaped()) || step_.unquoted())) {
      const bool quoted = step_.quoted();
      std::size_t run = 0;
      for (;;) {
        const std::size_t avail = static_cast<std::size_t>(end - p) - run;
        if (avail == 0) break;
        const Bytes16 v = load16(p + run);  // past the end of the piece too: masked below
        unsigned stop = quoted ? eqmaskof(v, kStandardQuotedStops) | (eqmask16(v, escape) & escapes)
                               : eqmask16(v, delimiter) | eqmaskof(v, kStandardStops);
        if (avail < 16) stop |= 1u << avail;
        if (stop != 0) {
          run += static_cast<std::size_t>(std::countr_zero(stop));
          break;
        }
        run += 16;
      }
      if (run > 0) {
        putrun(p, run);
        p += run - 1;  // the loop's step goes past it
        continue;
      }
    }
    const Stepper::Byte what = step_(*p);
    if (held_ && what != Stepper::Byte::End) put(kReturn);
    held_ = false;
    switch (what) {
      case Stepper::Byte::Text: put(*p); break;
      case Stepper::Byte::Held: held_ = true; break;
      case Stepper::Byte::Dropped: break;
      case Stepper::Byte::Separator:
        endfield();
        j_ = 0;
        if (++field_ == SEQ_MAX_FIELDS) {  // the fields after the 100th are ignored
          done_ = true;
          n_ = SEQ_MAX_FIELDS;
        } else if (allcut(plan_, field_)) {
          done_ = true;
          n_ = field_ + 1;
        } else if (out_ != nullptr) {
          key_ = plan_.want[field_];
        }
        break;
      case Stepper::Byte::End:
        endfield();
        done_ = true;
        n_ = field_ + 1;
        break;
    }
  }
}

int StandardCutter::finish() {
  if (!done_) {  // the input ended without a line feed: a held carriage return is dropped
    endfield();
    done_ = true;
    n_ = field_ + 1;
  }
  if (n_ >= plan_.need && out_ != nullptr) {
    KeySet& out = *out_;
    out.numbered = 0;
    for (int k = 0; k < plan_.nkeys; ++k) {
      if (const int first = plan_.same[k]; first >= 0) {
        std::memcpy(out.text[k], out.text[first], SEQ_FIELD_SIZE);
        out.len[k] = out.len[first];
        out.spill[k] = out.spill[first];
      }
      if (plan_.numeric[k]) {
        const std::uint16_t shape = out.spill[k].empty() ? standardshape(out.text[k], out.len[k], plan_.unshaped) : 0;
        out.shape[k] = shape;
        out.flags |= unsigned{shape == 0} << k;
      }
    }
  }
  return n_;
}

void cutstandardshort(const KeyPlan& plan, const char* rec, std::size_t len, FieldSet& out) {
  StandardCutter fields(plan, out);
  fields.feed(rec, len);
  fields.finish();
}

namespace {

// Compares a record cut into loop.cur with `n` fields, rec[0, len) when
// it came whole, after the record before it.  False when the loop stops
// there, with `stop` telling why.
bool takerecord(RecordLoop& loop, int n, const char* rec, std::size_t len, bool whole, LoopStop& stop) {
  const KeyPlan& plan = loop.plan;
  if (loop.header) {
    loop.header = false;  // counted, and nothing else
  } else {
    if (n >= plan.need) looksurprises(plan, *loop.prev, *loop.cur, loop.first, loop.records, loop.surprises);
    const Step s = plan.unique ? step<true, 0, true>(plan, n, loop.prev, loop.cur, loop.first, &stop.position)
                               : step<false, 0, true>(plan, n, loop.prev, loop.cur, loop.first, &stop.position);
    if (s == Step::Short && whole && loop.shortfields != nullptr) cutstandardshort(plan, rec, len, *loop.shortfields);
    if (s != Step::Next) {
      stop.code = static_cast<int>(s);
      return false;
    }
  }
  if (loop.records == loop.stopat) {
    stop.code = kLoopPaused;
    return false;
  }
  return true;
}

// Reads a record from its piece `r`, rec[0, len), as `records` handed it
// out, to its last, feeding each to `cut` if there is one.  True with its
// last piece in rec[0, len); false when the loop stops, with `stop`
// telling why: paused inside it (the record is lost, as the check ends),
// the end, or a read error.
bool readrest(RecordLoop& loop, StandardRecords& records, StandardCutter* cut, Read r, const char*& rec,
              std::size_t& len, LoopStop& stop) {
  while (r == Read::Part) {
    if (cut != nullptr) cut->feed(rec, len);
    publish(loop, loop.records);  // once a block: a long record is no long silence
    if (loop.cancel.stop_requested()) break;
    r = records.next(&rec, &len);
  }
  if (r != Read::Record) {
    stop.code = r == Read::Part ? kLoopPaused : r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR;
    return false;
  }
  if (cut != nullptr) cut->feed(rec, len);
  return true;
}

// Counts the record just read, to be compared; false, with `stop` telling
// so, when a quote was never closed in it (a record counted, and neither
// cut nor compared).
bool countrecord(RecordLoop& loop, StandardRecords& records, LoopStop& stop) {
  ++loop.records;
  loop.line = loop.cur->line = records.line();
  if ((loop.records & 0xFFF) == 0) [[unlikely]] publish(loop, loop.records);
  if (records.openquote()) {
    stop.code = SEQ_OPEN_QUOTE;
    return false;
  }
  return true;
}

}  // namespace

bool standardrecord(RecordLoop& loop, StandardRecords& records, LoopStop& stop) {
  for (;;) {
    const char* rec = nullptr;
    std::size_t len = 0;
    const Read r = records.next(&rec, &len);
    // The fields of a whole record are cut only when it is short; those of
    // a record in pieces as they come.
    const bool whole = r == Read::Record;
    StandardCutter cut(loop.plan, *loop.cur, whole ? nullptr : loop.shortfields);
    if (!readrest(loop, records, &cut, r, rec, len, stop)) return false;
    if (records.blank()) continue;  // no record: neither counted nor compared
    return countrecord(loop, records, stop) && takerecord(loop, cut.finish(), rec, len, whole, stop);
  }
}

LoopStop steppedrecords(RecordLoop& loop, StandardRecords& records) {
  LoopStop stop{SEQ_COMPLETED, 0};
  while (!loop.cancel.stop_requested())
    if (!standardrecord(loop, records, stop)) return stop;
  return {kLoopPaused, 0};
}

bool standardrest(RecordLoop& loop, StandardRecords& records, int n, LoopStop& stop) {
  const char* rec = nullptr;
  std::size_t len = 0;
  const Read r = records.next(&rec, &len);
  return readrest(loop, records, nullptr, r, rec, len, stop) && countrecord(loop, records, stop) &&
         takerecord(loop, n, rec, len, false, stop);
}

}  // namespace engine
