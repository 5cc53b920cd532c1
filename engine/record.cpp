#include "record.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bytes16.h"
#include "numconv.h"

namespace engine {

bool makeplan(const Description& d, KeyPlan& plan) {
  const int nkeys = d.nkeys;
  if (nkeys < 0 || nkeys > SEQ_MAX_KEYS || !usabledelimiter(d.delimiter) || whynotnumberformat(d.numbers) != nullptr ||
      (d.rules != Rules::Own && d.rules != Rules::Standard) ||
      (d.nulls != Nulls::AsValues && d.nulls != Nulls::First && d.nulls != Nulls::Last) ||
      whynotescape(d.escape, d.rules, d.delimiter) != nullptr)
    return false;
  plan.delimiter = d.delimiter;
  plan.rules = d.rules;
  plan.numbers = d.numbers;
  plan.unshaped = d.numbers.decimal == '.' ? 0 : 0x100;
  plan.unique = d.unique;
  plan.escape = d.escape;
  plan.nulls = d.nulls == Nulls::First ? -1 : d.nulls == Nulls::Last ? 1 : 0;
  plan.nkeys = nkeys;
  plan.need = nkeys;
  plan.last = -1;
  for (int& w : plan.want) w = -1;
  for (int k = 0; k < nkeys; ++k) {
    const Description::Key& key = d.keys[k];
    const int f = key.field;
    if (f < 0 || f >= SEQ_MAX_FIELDS) return false;
    if ((key.attr != Attr::Character && key.attr != Attr::Numeric) ||
        (key.order != Order::Ascending && key.order != Order::Descending))
      return false;
    plan.field[k] = f;
    plan.numeric[k] = key.attr == Attr::Numeric;
    plan.order[k] = key.order == Order::Descending ? -1 : 1;
    plan.same[k] = plan.want[f];
    if (plan.want[f] < 0) plan.want[f] = k;
    if (f > plan.last) plan.last = f;
    if (f + 1 > plan.need) plan.need = f + 1;
  }
  plan.separators = plan.last + 1 > plan.need - 1 ? plan.last + 1 : plan.need - 1;
  plan.finish = false;
  for (int k = 0; k < nkeys; ++k) plan.finish = plan.finish || plan.numeric[k] || plan.same[k] >= 0;

  // The separators to find: around each key field, and the last one needed.
  bool stop[SEQ_MAX_FIELDS] = {};
  for (int k = 0; k < nkeys; ++k) {
    if (plan.field[k] > 0) stop[plan.field[k] - 1] = true;
    stop[plan.field[k]] = true;
  }
  if (nkeys > 0) stop[plan.separators - 1] = true;
  int index[SEQ_MAX_FIELDS];
  plan.nstops = 0;
  for (int i = 0; i < SEQ_MAX_FIELDS; ++i)
    if (stop[i]) {
      index[i] = plan.nstops;
      plan.stops[plan.nstops++] = i;
    }
  plan.ncut = 0;
  for (int k = 0; k < nkeys; ++k) {
    plan.before[k] = plan.field[k] > 0 ? index[plan.field[k] - 1] : -1;
    plan.after[k] = index[plan.field[k]];
    if (plan.same[k] < 0) plan.cut[plan.ncut++] = k;
  }
  // The plan agrees with itself: every key's field is wanted by it or by an
  // earlier key on the same field, and cutting stops only past the last key
  // field and past the fields a record must have.
  assert(plan.need >= plan.nkeys && plan.need <= SEQ_MAX_FIELDS);
  assert(plan.nkeys == 0 || (plan.separators > plan.last && plan.separators >= plan.need - 1));
  assert(plan.nstops <= KeyPlan::kMaxStops && (nkeys == 0 || plan.stops[plan.nstops - 1] == plan.separators - 1));
  for (int k = 0; k < nkeys; ++k) {
    assert(plan.stops[plan.after[k]] == plan.field[k]);
    assert(plan.before[k] < 0 ? plan.field[k] == 0 : plan.stops[plan.before[k]] == plan.field[k] - 1);
    assert(plan.field[k] <= plan.last && plan.field[k] < plan.need);
    assert(plan.same[k] < k);
    assert(plan.want[plan.field[k]] == (plan.same[k] >= 0 ? plan.same[k] : k));
  }
  return true;
}

void keepkeys(const KeySet& from, int nkeys, long long record, RecordKeys& to, long long lines, bool whole) {
  to.record = record;
  to.line = from.line > 0 ? from.line + lines : record;
  to.nkeys = nkeys;
  for (int k = 0; k < nkeys; ++k) {
    to.len[k] = from.len[k];
    std::memcpy(to.text[k], from.text[k], from.len[k]);
    to.text[k][from.len[k]] = '\0';
    if (whole) to.spill[k] = std::string_view(from.spill[k]);
    else to.spill[k].clear();
  }
}

PartCutter::PartCutter(const KeyPlan& plan, KeySet& out) : plan_(plan), out_(out), step_(plan.delimiter, true) {
  if (plan.nkeys == 0) state_ = State::Cut;  // nothing to cut, nothing a record must have
  out.flags = 0;
}

void PartCutter::feed(const char* p, std::size_t len) {
  if (state_ != State::Cutting) return;
  const char* const end = p + len;
  // The state in locals for the loop: stores into the key slots might
  // otherwise make the compiler reload it at every step.
  int field = field_, j = j_;
  Stepper step = step_;
  const char delimiter = plan_.delimiter;
  int k = plan_.want[field];
  char* dst = k >= 0 ? out_.text[k] : nullptr;  // where field's text goes, if it is a key
  for (;;) {
    // Sixteen bytes at a time, up to the first one that matters: in a key
    // field a delimiter, quote, blank, carriage return, line feed or zero
    // byte; elsewhere only a delimiter, quote or zero byte.  The end of the
    // part stops the run too.
    const std::size_t avail = static_cast<std::size_t>(end - p);
    if (avail == 0) break;
    const Bytes16 v = load16(p);  // past the end of the part too: masked below
    unsigned stop = eqmask(v, delimiter) | eqmaskof(v, kOwnStops);
    if (dst != nullptr) stop |= eqmaskof(v, kOwnDrops);
    if (avail < 16) stop |= 1u << avail;
    const int run = stop == 0 ? 16 : std::countr_zero(stop);
    if (dst != nullptr) {
      store16(dst + j, v);  // the slot has room for 16 bytes past any j <= 99
      if (j + run > SEQ_FIELD_SIZE - 1) [[unlikely]] {
        out_.flags |= cutbit(k);
        j = SEQ_FIELD_SIZE - 1;
      } else {
        j += run;
      }
    }
    p += run;
    if (stop == 0) continue;
    if (p == end) break;  // the part is used up; the record goes on in the next
    const char b = *p++;
    const Stepper::Byte what = step(b);
    if (what == Stepper::Byte::End) {  // the record's text ends here
      state_ = State::Ended;
      zero_ = true;
      break;
    }
    if (what == Stepper::Byte::Separator) {
      if (dst != nullptr) { dst[j] = '\0'; out_.len[k] = static_cast<unsigned char>(j); }
      if (++field == SEQ_MAX_FIELDS) {  // the fields after the 100th are ignored
        state_ = State::Ended;
        break;
      }
      // Every key field is cut and the record has enough fields: done.
      if (allcut(plan_, field)) {
        finishkeys(plan_, out_);
        state_ = State::Cut;
        n_ = field + 1;
        break;
      }
      k = plan_.want[field];
      dst = k >= 0 ? out_.text[k] : nullptr;
      j = 0;
    } else if (what == Stepper::Byte::Text && dst != nullptr) {  // a quoted delimiter is text
      if (j < Stepper::kKept) dst[j++] = b;
      else out_.flags |= cutbit(k);
    }
    // quotes (having toggled quoting), blanks, carriage returns and line feeds are dropped
  }
  field_ = field;
  j_ = j;
  step_ = step;
}

int PartCutter::finish() {
  if (state_ == State::Cut) return n_;
  // The record's text ended: at its end, at a zero byte or with the 100th
  // field.  The field being read is its last.
  int n = SEQ_MAX_FIELDS;
  if (field_ < SEQ_MAX_FIELDS) {
    if (const int k = plan_.want[field_]; k >= 0) {
      out_.text[k][j_] = '\0';
      out_.len[k] = static_cast<unsigned char>(j_);
    }
    n = field_ + 1;
  }
  state_ = State::Cut;
  n_ = n;
  if (n >= plan_.need) {
    finishkeys(plan_, out_);
    if (zero_) out_.flags |= kZeroEnded;
  }
  return n;
}

int cutgeneral(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  PartCutter cut(plan, out);
  cut.feed(rec, len);
  return cut.finish();
}

void FieldCutter::endfield() {
  out_->text[field_][j_] = '\0';
  out_->len[field_] = static_cast<unsigned char>(j_);
  out_->count = field_ + 1;
}

void FieldCutter::feed(const char* p, std::size_t len) {
  for (const char* const end = p + len; p < end && !done_; ++p) {
    if (j_ == SEQ_FIELD_SIZE - 1) {
      // The field's text is full: only a delimiter, a quote or a zero byte
      // matters until it ends, so groups without one are passed over whole
      // (a long line may hold a field of many megabytes).
      const Bytes16 delimiter = broadcast16(delimiter_);
      const auto nothing = [&](const char* at) {
        const Bytes16 v = load16(at);
        return (eqmask16(v, delimiter) | eqmaskof(v, kOwnStops)) == 0;
      };
      while (end - p >= 64 && nothing(p) && nothing(p + 16) && nothing(p + 32) && nothing(p + 48)) p += 64;
      while (end - p >= 16 && nothing(p)) p += 16;
      if (p == end) break;
    }
    switch (step_(*p)) {
      case Stepper::Byte::End:  // the record's text ends here
        endfield();
        done_ = true;
        break;
      case Stepper::Byte::Separator:
        endfield();
        j_ = 0;
        if (++field_ == SEQ_MAX_FIELDS) {  // the fields after the 100th are ignored
          done_ = true;
        } else if (field_ + 1 >= need_) {  // not short
          out_->count = field_ + 1;
          done_ = true;
        }
        break;
      case Stepper::Byte::Text:
        if (j_ < Stepper::kKept) out_->text[field_][j_++] = *p;
        break;
      case Stepper::Byte::Dropped:
      case Stepper::Byte::Held:  // never under these rules
        break;
    }
  }
}

void FieldCutter::finish() {
  if (done_) return;
  endfield();
  done_ = true;
}

void cutshort(const KeyPlan& plan, const char* rec, std::size_t len, FieldSet& out) {
  FieldCutter cut(plan.delimiter, plan.need, &out);
  cut.feed(rec, len);
  cut.finish();
}

bool zeroended(const char* rec, std::size_t len, const KeyPlan& plan) {
  const void* zero = std::memchr(rec, '\0', len);
  if (zero == nullptr) return false;
  int separators = 0;
  Stepper step(plan.delimiter, true);
  for (const char* p = rec; p != zero && separators < plan.separators; ++p)
    if (step(*p) == Stepper::Byte::Separator) ++separators;
  return separators < plan.separators;
}

std::uint16_t longshape(const char* text, unsigned len) {
  const Bytes16 v = load16(text), w = load16(text + 16);
  return shapeof(len, digitmask(v) | digitmask(w) << 16, eqmask(v, '.') | eqmask(w, '.') << 16, text[0] == '-');
}

Verdict exactverdict(const char* prev, const char* cur, NumberFormat f, int order) {
  const std::partial_ordering o = comparenumbers(prev, cur, f);
  if (o == std::partial_ordering::unordered) return Verdict::InOrder;
  if (o == 0) return Verdict::Equal;
  return (o < 0) == (order > 0) ? Verdict::InOrder : Verdict::OutOfOrder;
}

void tallynumbers(const KeyPlan& plan, const KeySet& cur, long long record, Surprises& s) {
  // With no keys nothing is cut, and the record loop leaves `cur` as an
  // earlier record, or check, left it: no record is cut short.
  if (plan.nkeys > 0 && (cur.flags & kZeroEnded) != 0) {
    ++s.zeroended;
    if (s.firstzeroended == 0) {
      s.firstzeroended = record;
      s.zeroendedline = cur.line;
    }
  }
  if (plan.nkeys > 0 && (cur.flags & kEmptyLine) != 0) s.emptyline(record);
  for (int k = 0; k < plan.nkeys; ++k)
    if ((cur.flags & unshapedbit(k)) != 0 && (plan.nulls == 0 || cur.len[k] != 0)) {
      // A shaped text is all number: neither tally can hold it.
      if (!hasnumber(cur.ztext(k), plan.numbers)) {
        ++s.nonumber[k];
        if (s.firstnonumber[k] == 0) {
          s.firstnonumber[k] = record;
          s.nonumberline[k] = cur.line;
        }
      } else if (morethannumber(cur.ztext(k), plan.numbers)) {
        if (s.morethan[k]++ == 0) {
          s.firstmorethan[k] = record;
          s.morethanline[k] = cur.line;
          std::memcpy(s.firstmoretext[k], cur.text[k], cur.len[k] + 1u);
        }
      }
    }
}

void tallycutequal(const KeyPlan& plan, KeySet& prev, KeySet& cur, long long record, Surprises& s) {
  if (plan.rules != Rules::Own) return;  // the standard rules cut no key (and compare theirs whole)
  for (int k = 0; k < plan.nkeys && comparekey(plan, k, prev, cur) == Verdict::Equal; ++k)
    if (((prev.flags | cur.flags) & cutbit(k)) != 0 && s.firstcutequal[k] == 0) s.firstcutequal[k] = record;
}

void tallysurprises(const KeyPlan& plan, KeySet& prev, KeySet& cur, bool first, long long record, Surprises& s) {
  tallynumbers(plan, cur, record, s);
  if (!first) tallycutequal(plan, prev, cur, record, s);
}

}  // namespace engine
