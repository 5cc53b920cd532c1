#include "standard.h"

#include <cassert>
#include <cstring>

namespace engine {

StandardCutter::StandardCutter(const KeyPlan& plan, KeySet& out, FieldSet* fields)
    : plan_(plan), out_(out), fields_(fields), step_(plan.delimiter), key_(plan.want[0]) {
  out.flags = 0;
  if (allcut(plan, 0)) {  // no key: nothing to cut, nothing a record must have
    done_ = true;
    n_ = 1;
  }
}

void StandardCutter::put(char b) {
  if (fields_ != nullptr && j_ < SEQ_FIELD_SIZE - 1) fields_->text[field_][j_] = b;
  if (key_ >= 0) {
    if (j_ < SEQ_FIELD_SIZE - 1) {
      out_.text[key_][j_] = b;
    } else {
      std::string& spill = out_.spill[key_];
      if (j_ == SEQ_FIELD_SIZE - 1) spill.assign(out_.text[key_], j_);
      spill.push_back(b);
    }
  }
  ++j_;
}

void StandardCutter::endfield() {
  const std::size_t kept = j_ < SEQ_FIELD_SIZE - 1 ? j_ : SEQ_FIELD_SIZE - 1;
  if (fields_ != nullptr) {
    fields_->text[field_][kept] = '\0';
    fields_->len[field_] = static_cast<unsigned char>(std::strlen(fields_->text[field_]));
    fields_->count = field_ + 1;
  }
  if (key_ >= 0) {
    out_.text[key_][kept] = '\0';
    out_.len[key_] = static_cast<unsigned char>(kept);
    if (j_ <= kept) out_.spill[key_].clear();
  }
}

void StandardCutter::feed(const char* p, std::size_t len) {
  for (const char* const end = p + len; p < end && !done_; ++p) {
    const Stepper::Byte what = step_(*p);
    if (held_ && what != Stepper::Byte::End) put('\r');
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
        } else {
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
  if (n_ >= plan_.need) {
    out_.numbered = 0;
    for (int k = 0; k < plan_.nkeys; ++k) {
      if (const int first = plan_.same[k]; first >= 0) {
        std::memcpy(out_.text[k], out_.text[first], SEQ_FIELD_SIZE);
        out_.len[k] = out_.len[first];
        out_.spill[k] = out_.spill[first];
      }
      if (plan_.numeric[k]) {
        const std::uint16_t shape = out_.spill[k].empty() ? keyshape(out_.text[k], out_.len[k] | plan_.unshaped) : 0;
        out_.shape[k] = shape;
        out_.flags |= unsigned{shape == 0} << k;
      }
    }
  }
  return n_;
}

LoopStop checkstandard(RecordLoop& loop, StandardRecords& records) {
  const KeyPlan& plan = loop.plan;
  LoopStop stop{SEQ_COMPLETED, 0};
  for (;;) {
    if (loop.cancel.stop_requested()) {
      stop.code = kLoopPaused;
      break;
    }
    StandardCutter cut(plan, *loop.cur, loop.shortfields);
    const char* rec = nullptr;
    std::size_t len = 0;
    Read r = records.next(&rec, &len);
    while (r == Read::Part) {
      cut.feed(rec, len);
      publish(loop, loop.records);  // once a block: a long record is no long silence
      if (loop.cancel.stop_requested()) break;  // the record is lost, as the check ends
      r = records.next(&rec, &len);
    }
    if (r != Read::Record) {
      stop.code = r == Read::Part ? kLoopPaused : r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR;
      break;
    }
    cut.feed(rec, len);
    ++loop.records;
    loop.line = records.line();
    if ((loop.records & 0xFFF) == 0) [[unlikely]] publish(loop, loop.records);
    if (records.openquote()) {  // never closed: neither cut nor compared
      stop.code = SEQ_OPEN_QUOTE;
      break;
    }
    const int n = cut.finish();
    if (loop.header) {
      loop.header = false;  // counted, and nothing else
    } else {
      if (n >= plan.need) looksurprises(plan, *loop.prev, *loop.cur, loop.first, loop.records, loop.surprises);
      const Step s = plan.unique ? step<true, 0, true>(plan, n, loop.prev, loop.cur, loop.first, &stop.position)
                                 : step<false, 0, true>(plan, n, loop.prev, loop.cur, loop.first, &stop.position);
      if (s != Step::Next) {
        stop.code = static_cast<int>(s);
        break;
      }
    }
    if (loop.records == loop.stopat) {
      stop.code = kLoopPaused;
      break;
    }
  }
  return stop;
}

}  // namespace engine
