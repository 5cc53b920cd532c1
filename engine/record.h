// Turning one record into the values of its keys.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes16.h"
#include "numconv.h"
#include "reader.h"
#include "seqcheck.h"

namespace engine {

// A key slot holds 99 bytes of text and its terminating zero, with room
// behind them for the 16-byte stores of the fast cutter.
constexpr int kKeySlot = 128;
// The general cutter stores 16 bytes at any write position up to 99.
static_assert(kKeySlot >= (SEQ_FIELD_SIZE - 1) + 16, "a key slot holds a 16-byte store at its last text byte");
// Scans load 16 bytes at any place inside a record; plaindecimal() reads 24
// bytes from the start of a key's text, which may be the record's last byte.
static_assert(kRecordSlack >= 24, "a record is followed by room for the widest load from inside it");

// The key values of one record.  text[k] is zero-terminated; num[k] is its
// number, filled for NUMERIC keys only.
struct KeySet {
  char text[SEQ_MAX_KEYS][kKeySlot];
  unsigned char len[SEQ_MAX_KEYS];
  double num[SEQ_MAX_KEYS];
};

// A key table prepared for cutting: what each field is wanted for.
struct KeyPlan {
  int nkeys = 0;
  int field[SEQ_MAX_KEYS] = {};    // the 0-based field of key k
  bool numeric[SEQ_MAX_KEYS] = {};
  int order[SEQ_MAX_KEYS] = {};
  int want[SEQ_MAX_FIELDS];        // first key on field i, or -1
  int same[SEQ_MAX_KEYS];          // an earlier key on the same field, or -1
  int need = 0;                // fields a record must have: max(nkeys, last key field + 1)
  int last = -1;               // highest key field
  int commas = 0;              // commas after which every key is cut and `need` is met
  bool finish = false;         // some key is NUMERIC or shares its field: finishkeys() has work
};

// True when a record's cutting may stop after its `commas`-th comma: every
// key field has been cut and the record has the fields that `need` asks for.
// The one test of this for both cutters.
inline bool allcut(const KeyPlan& plan, int commas) { return commas >= plan.commas; }

// Fills `plan` from a key table; false when the table cannot be used
// (nkeys outside 0..SEQ_MAX_KEYS, a field outside 0..SEQ_MAX_FIELDS-1, an
// attribute other than 0 and 1, an order other than 1 and -1, null arrays).
bool makeplan(int nkeys, const int keyptr[], const int attr[], const int order[], KeyPlan& plan);

// Fast path: cuts the key values straight out of the record bytes
// rec[0..len) in one pass, stopping once every key field is cut and enough
// fields are seen.  Reads whole groups of bytes: rec[len, len + kRecordSlack)
// must be readable too, as behind every record of BlockReader.  Returns the
// record's field count when it is below plan.need (a short record; `out` is
// then undefined), otherwise some count of at least plan.need.
inline int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out);

// Cuts the key values of one record that comes in parts, any number of
// them, each cut where the reader's buffer ended: feed() takes the parts in
// order, and keeps between them where the record stands (the field, whether
// a quote is open, how much of a key's text is written), so that no part
// needs the bytes of another.  Once every key is cut and enough fields are
// seen, or the record's text has ended at a zero byte, it only counts the
// parts.  finish() then answers as cutkeys() does for the whole record.
class PartCutter {
 public:
  PartCutter(const KeyPlan& plan, KeySet& out);
  // The next part, p[0, len); p[len, len + 16) must be readable.
  void feed(const char* p, std::size_t len);
  // True when the parts still to come cannot change the answer.
  bool done() const { return state_ != State::Cutting; }
  int finish();

 private:
  // Ended: the record's text is over, finish() counts its fields; Cut: the
  // keys are finished and n_ is the answer.
  enum class State { Cutting, Ended, Cut };
  const KeyPlan& plan_;
  KeySet& out_;
  State state_ = State::Cutting;
  int field_ = 0;        // the field being read
  bool quoted_ = false;  // a quote is open
  int j_ = 0;            // bytes of the field's text written, when it is a key field
  int n_ = 0;            // the answer, once state_ is not Cutting
};

// The general cutter behind cutkeys(), for any whole record: one PartCutter
// fed the record as its only part.
int cutgeneral(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out);

// Plain path: `line` (a whole record, zero-terminated, changed in place)
// through delspace and splitcsv into `fields`, then the key values copied
// out.  Same contract as cutkeys.
int cutkeysplain(char* line, char fields[][SEQ_FIELD_SIZE], const KeyPlan& plan, KeySet& out);

// Fills what the cutters leave: keys that share a field, and numbers.
// from[k], when given, is where the text of key k was cut from, for each
// key that is the first on its field (bytes that were not just written are
// quicker to read back); else the slots are read.
inline void finishkeys(const KeyPlan& plan, KeySet& out, const char* const from[]) {
  if (!plan.finish) return;
  for (int k = 0; k < plan.nkeys; ++k) {
    const int first = plan.same[k] >= 0 ? plan.same[k] : k;
    if (first != k) {
      std::memcpy(out.text[k], out.text[first], SEQ_FIELD_SIZE);
      out.len[k] = out.len[first];
    }
    if (plan.numeric[k]) {
      const char* text = from != nullptr ? from[first] : out.text[first];
      out.num[k] = keynumof(text, out.len[k], out.text[k]);
    }
  }
}

// The usual record: the commas that plan.commas asks for all lie in the
// first 64 bytes, with no quote or zero byte before the last of them and no
// blank or line feed inside a key field.  Then the commas alone say where
// each field lies, and each key is one copy.  Looks at 16 bytes at a time
// and only as far as the last comma needed.  Returns 0 when the record is
// not like that, having perhaps written some keys; the general cutter then
// writes them all again.
inline int cutwindow(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  std::uint64_t stops = 0, drops = 0;  // bytes seen so far
  int field = 0, start = 0;            // the field being looked for and where it starts
  const char* from[SEQ_MAX_KEYS];
  for (int g = 0; g < 64 && static_cast<std::size_t>(g) < len; g += 16) {
    const Bytes16 v = load16(rec + g);
    unsigned commas = eqmask(v, ',');
    if (len - static_cast<std::size_t>(g) < 16) commas &= (1u << (len - static_cast<std::size_t>(g))) - 1;
    stops |= std::uint64_t{eqmask(v, '"') | eqmask(v, '\0')} << g;
    drops |= std::uint64_t{eqmask(v, ' ') | eqmask(v, '\n')} << g;
    for (; commas != 0; commas &= commas - 1) {
      const int comma = g + std::countr_zero(commas);
      if (const int k = plan.want[field]; k >= 0) {
        const std::uint64_t inside = ((std::uint64_t{1} << comma) - 1) & ~((std::uint64_t{1} << start) - 1);
        if ((drops & inside) != 0) return 0;
        from[k] = rec + start;
        char* dst = out.text[k];
        for (int o = 0; o < comma - start; o += 16) store16(dst + o, load16(rec + start + o));
        dst[comma - start] = '\0';
        out.len[k] = static_cast<unsigned char>(comma - start);
      }
      start = comma + 1;
      if (allcut(plan, ++field)) {
        if ((stops & ((std::uint64_t{1} << comma) - 1)) != 0) return 0;
        finishkeys(plan, out, from);
        return field + 1;
      }
    }
  }
  return 0;
}

inline int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  if (plan.nkeys == 0) return 0;
  if (const int n = cutwindow(rec, len, plan, out); n > 0) return n;
  return cutgeneral(rec, len, plan, out);
}

// How a record's key values stand against the base's.
enum class Verdict { InOrder, Equal, OutOfOrder };

// Byte-wise, each byte unsigned, a text that begins the other first: below
// zero when a[0, la) comes first, zero when equal, above zero when b[0, lb)
// does.  Both are key slots: reads 16 bytes at a time, past the texts, in
// the groups the cutter writes them in.
inline int comparetext(const char* a, int la, const char* b, int lb) {
  const int n = la < lb ? la : lb;
  int i = 0;
  unsigned differ = ~eqmask16(load16(a), load16(b)) & 0xFFFF;
  while (i + 16 < n && differ == 0) {
    i += 16;
    differ = ~eqmask16(load16(a + i), load16(b + i)) & 0xFFFF;
  }
  // The first byte that differs, or one 16 past the group: no branch on
  // which, since either is as likely.
  const int at = i + std::countr_zero(differ | 0x10000);
  const int bytes = static_cast<unsigned char>(a[at]) - static_cast<unsigned char>(b[at]);
  return at < n ? bytes : la - lb;
}

// Compares key k of `cur` with key k of the base `prev`.
inline Verdict comparekey(const KeyPlan& plan, int k, const KeySet& prev, const KeySet& cur) {
  const int order = plan.order[k];
  if (plan.numeric[k]) {
    const double p = prev.num[k], q = cur.num[k];
    if (std::isnan(p) || std::isnan(q)) return Verdict::InOrder;
    if (p == q) return Verdict::Equal;
    const bool before = order > 0 ? p < q : p > q;
    return before ? Verdict::InOrder : Verdict::OutOfOrder;
  }
  const int c = comparetext(prev.text[k], prev.len[k], cur.text[k], cur.len[k]);
  const int s = ((c > 0) - (c < 0)) * ((order > 0) - (order < 0));
  if (s == 0) return Verdict::Equal;
  return s < 0 ? Verdict::InOrder : Verdict::OutOfOrder;
}

}  // namespace engine
