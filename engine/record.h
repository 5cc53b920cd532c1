// Turning one record into the values of its keys, and comparing them.
#pragma once

#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "bytes16.h"
#include "description.h"
#include "fault.h"
#include "numconv.h"
#include "reader.h"
#include "recordkeys.h"
#include "vocabulary.h"
#include "simd.h"
#include "spill.h"
#include "stepper.h"
#include "surprises.h"

namespace engine {

// A key slot holds 99 bytes of text and its terminating zero, with room
// behind them for the 16-byte stores of the fast cutters.
constexpr int kKeySlot = 128;
// The cutters store 16 bytes at any write position up to 98.
static_assert(kKeySlot >= (SEQ_FIELD_SIZE - 1) + 16, "a key slot holds a 16-byte store at its last text byte");
static_assert(kKeySlot >= 15 + 32, "a key slot holds the 32 bytes keyshape() reads behind 15 blanks");
// The cutters load 64 bytes at any place inside a record, and 16 bytes at
// up to 15 bytes past a run of key text that ends at the record's end.
static_assert(kRecordSlack >= 64, "a record is followed by room for the widest load from inside it");

// The key values of one record.  text[k] is zero-terminated.  For a NUMERIC
// key, shape[k] tells whether the text is a plain decimal (keyshape()); its
// number num[k] is worked out only when a comparison needs it, and bit k of
// `numbered` says that it has been; then bit k of `fits` says that the
// number fits its double (numberfits()).  A number taken as NaN that does
// not fit is compared by its text alone (comparenumbers()).  `flags` holds unshapedbit(k) and
// cutbit(k) as the cutters found them, for the surprises (surprises.h).
// Under the standard rules a key is kept whole: one longer than the slot's
// 99 bytes has its whole text in spill[k], and its first 99 bytes in the
// slot (len[k] 99); spill[k] is empty for every other key, and always under
// the check's own rules.  The spills keep their room from record to record.
// `line` is, by the standard rules, the line on which the record starts;
// 0 by the check's own rules, whose loops never set it.
struct KeySet {
  char text[SEQ_MAX_KEYS][kKeySlot];
  unsigned char len[SEQ_MAX_KEYS];
  std::uint16_t shape[SEQ_MAX_KEYS];
  unsigned numbered;
  unsigned fits = 0;
  unsigned flags = 0;
  double num[SEQ_MAX_KEYS];
  Spill spill[SEQ_MAX_KEYS];
  long long line = 0;

  // No key spilled and no line: for a KeySet that the own rules cut next,
  // after one that the standard rules may have cut.
  void clearstandard() {
    for (Spill& s : spill) s.clear();
    line = 0;
  }
  // Key k's whole text, and the same zero-terminated.
  std::string_view whole(int k) const { return spill[k].empty() ? std::string_view{text[k], len[k]} : std::string_view(spill[k]); }
  const char* ztext(int k) const { return spill[k].empty() ? text[k] : spill[k].c_str(); }
};
// Copies keys [0, nkeys) of `from`, record number `record`, into `to`;
// its line: from.line + `lines` (the lines before where from.line counts
// from) when the standard rules set from.line, else `record`.  A key
// longer than its slot is copied whole when `whole`, else to its first
// SEQ_FIELD_SIZE - 1 bytes (text[k]) only.
void keepkeys(const KeySet& from, int nkeys, long long record, RecordKeys& to, long long lines = 0,
              bool whole = true);

// NUMERIC key k has no shape (always so on the plain path): its text may
// hold no number.
constexpr unsigned unshapedbit(int k) { return 1u << k; }
// Key k kept only its first 99 bytes of a longer text.
constexpr unsigned cutbit(int k) { return 1u << (16 + k); }
static_assert(SEQ_MAX_KEYS <= 16, "the flags of a KeySet hold two bits for each key");
// A zero byte ended the record's text before every key was cut and the
// fields a record must have were seen (Surprises::zeroended).
constexpr unsigned kZeroEnded = 1u << 31;
// By the own rules, the record is an empty line: nothing but carriage
// returns before its line feed (Surprises::emptylines).
constexpr unsigned kEmptyLine = 1u << 30;
static_assert(cutbit(SEQ_MAX_KEYS - 1) < kEmptyLine, "the keys' cut bits stand below the record's own");

// True when the line rec[0, len), its last byte a line feed, holds nothing
// but carriage returns before it: an empty record by the own rules.
// Looked at only for a record that is short or whose key text is empty.
inline bool emptyline(const char* rec, std::size_t len) {
  if (len == 0 || rec[len - 1] != '\n') return false;
  for (std::size_t i = 0; i + 1 < len; ++i)
    if (rec[i] != '\r') return false;
  return true;
}


// A Description prepared for cutting and comparing: what each field is
// wanted for.
struct KeyPlan {
  static constexpr int kMaxStops = 2 * SEQ_MAX_KEYS + 1;
  char delimiter = SEQ_DELIMITER;  // the field separator outside quotes
  bool unique = false;             // a record equal to its base in every key is a fault
  // Nulls as the place of an empty key: 0 among the values, -1 before
  // every key that holds text, 1 after it.
  int nulls = 0;
  char escape = '\0';  // by the standard rules, the escape byte inside quotes; 0 for none
  Rules rules = Rules::Own;        // the reading rules
  NumberFormat numbers;            // how NUMERIC keys write their numbers
  // Or'ed into the length that keyshape() is given: 0 when the decimal mark
  // is the point, else a length that no shape has, every NUMERIC text then
  // read as a number.
  unsigned unshaped = 0;
  int nkeys = 0;
  int field[SEQ_MAX_KEYS] = {};    // the 0-based field of key k
  bool numeric[SEQ_MAX_KEYS] = {};  // key k is Attr::Numeric
  int order[SEQ_MAX_KEYS] = {};    // key k's Order as the sign a comparison is multiplied by: 1 or -1
  int want[SEQ_MAX_FIELDS];        // first key on field i, or -1
  int same[SEQ_MAX_KEYS];          // an earlier key on the same field, or -1
  int need = 0;                // fields a record must have: max(nkeys, last key field + 1)
  int last = -1;               // highest key field
  int separators = 0;          // separators after which every key is cut and `need` is met
  bool finish = false;         // some key is NUMERIC or shares its field: finishkeys() has work
  // The field separators (delimiters outside quotes, counted from 0) that the
  // bit-mask cutter looks for, ascending: the one before and the one after
  // each key field, and the last one that `need` asks for (separators - 1).
  int nstops = 0;
  int stops[kMaxStops] = {};
  int before[SEQ_MAX_KEYS] = {};   // the stop before key k's field, or -1 for field 0
  int after[SEQ_MAX_KEYS] = {};    // the stop after key k's field
  int ncut = 0;                    // keys that are the first on their field
  int cut[SEQ_MAX_KEYS] = {};      // which they are
};

// True when the first zero byte of rec[0, len), if any, stands before the
// plan.separators-th field separator outside quotes: a record whose text
// it ended before its keys were all cut (kZeroEnded), told as the plain
// path tells it.
bool zeroended(const char* rec, std::size_t len, const KeyPlan& plan);

// True when rec[0, n) holds an odd number of double quotes: by the check's
// own rules, where each line starts outside quotes, its quotes stay open
// at its end (Surprises::firstopenquote).  Looked at only where a check
// stops, never for every record.
inline bool oddquotes(const char* rec, std::size_t n) {
  bool odd = false;
  for (std::size_t i = 0; i < n; ++i) odd ^= rec[i] == '"';
  return odd;
}

// True when a record's cutting may stop after its `separators`-th separator: every
// key field has been cut and the record has the fields that `need` asks for.
// The one test of this for both cutters.
inline bool allcut(const KeyPlan& plan, int separators) { return separators >= plan.separators; }

// Fills `plan` from a Description; false when it cannot be used (nkeys
// outside 0..SEQ_MAX_KEYS, a field outside 0..SEQ_MAX_FIELDS-1, an attribute
// other than 0 and 1, an order other than 1 and -1, a delimiter that
// usabledelimiter() refuses, a number format that whynotnumberformat()
// refuses, reading rules that are neither Rules::Own nor Rules::Standard).  The header plays no part in a plan: it is
// the record loop's first record.
bool makeplan(const Description& d, KeyPlan& plan);

// splitcsv() with `delimiter` in place of the comma: the plain path's
// field cutter.  `delimiter` is one that usabledelimiter() takes.
int splitfields(int maxfields, const char* line, char fields[][SEQ_FIELD_SIZE], char delimiter);

// The shape of a plain decimal key text: the whole of text[0, len) is
// [-]digits[.digits] (a point may also stand first or last) in at most 31
// bytes.  Two texts of the same shape have their sign, digits and point in
// the same places, so their bytes compare as their values do, exactly (the
// other way round when negative).  0 for any other text.  Reads the 16
// bytes at `text`, and 32 for a text of more than 16 bytes.
constexpr std::uint16_t kShapeNegative = 1u << 10;
constexpr unsigned kMaxShaped = 31;  // the length field of a shape holds 5 bits
// The shape of a text of `len` bytes from the bit masks of its digits and
// points (bit i for byte i) and whether its first byte is a minus.
[[gnu::always_inline]] inline std::uint16_t shapeof(unsigned len, unsigned digitbits, unsigned pointbits, unsigned negative) {
  const unsigned body = ((1u << len) - 1) & ~negative;
  const unsigned digits = digitbits & body;
  const unsigned points = pointbits & body;
  if ((digits | points) != body || digits == 0 || (points & (points - 1)) != 0) return 0;
  const unsigned point = points != 0 ? static_cast<unsigned>(std::countr_zero(points)) + 1 : 0;
  return static_cast<std::uint16_t>(0x8000u | len | point << 5 | negative << 10);
}
// keyshape() of a text of 17 to kMaxShaped bytes (ids of that many digits),
// out of line: the usual short number keeps its inline code small.
std::uint16_t longshape(const char* text, unsigned len);
[[gnu::always_inline]] inline std::uint16_t keyshape(const char* text, unsigned len) {
  if (len == 0) return 0;
  if (len > 16) [[unlikely]] return len > kMaxShaped ? 0 : longshape(text, len);
  const Bytes16 v = load16(text);
  return shapeof(len, digitmask(v), eqmask(v, '.'), text[0] == '-');
}

// keyshape() for a key text cut by the standard rules, text[0, len), whose
// blanks are text: the shape of the text between the blanks around it
// (which a number may have, " 12 " reading as 12), with the blanks before
// it, up to 15, in bits 11 to 14.  Two texts of one shape then hold their
// numbers in the same bytes, [0, shapedlength(shape)), and those bytes
// compare as keyshape() says.  0 for a text with more blanks before it, for
// one that keyshape() gives no shape, and when `unshaped` (KeyPlan) is set.
// Reads the 48 bytes at `text`.
[[gnu::always_inline]] inline std::uint16_t standardshape(const char* text, unsigned len, unsigned unshaped) {
  unsigned lead = 0;
  while (lead < len && lead < 16 && text[lead] == ' ') ++lead;
  unsigned end = len;
  while (end > lead && text[end - 1] == ' ') --end;
  if (lead > 15) return 0;
  const std::uint16_t shape = keyshape(text + lead, (end - lead) | unshaped);
  return shape == 0 ? 0 : static_cast<std::uint16_t>(shape | lead << 11);
}
// The bytes of a shaped key text that its comparison reads: the blanks
// before its number (standardshape()) and the number.
constexpr int shapedlength(std::uint16_t shape) { return (shape & 0x1F) + (shape >> 11 & 0xF); }

// Fills what the fast cutters leave: keys that share a field (their cut
// flags too), and the shapes of NUMERIC keys with their unshaped flags; no
// key has its number yet.
// kKeys, when above 0, is plan.nkeys as a constant, with every key on a
// field of its own: the loops over the keys then unroll.  kWhole: the keys
// were cut whole, by the standard rules, none of them spilled
// (standardshape(), and no spill on a key that shares a field).
template <int kKeys = 0, bool kWhole = false>
[[gnu::always_inline]] inline void finishkeys(const KeyPlan& plan, KeySet& out) {
  if (!plan.finish) return;
  out.numbered = 0;
  const int nkeys = kKeys > 0 ? kKeys : plan.nkeys;
  for (int k = 0; k < nkeys; ++k) {
    const int first = kKeys > 0 || plan.same[k] < 0 ? k : plan.same[k];
    if (first != k) {
      std::memcpy(out.text[k], out.text[first], SEQ_FIELD_SIZE);
      out.len[k] = out.len[first];
      if ((out.flags & cutbit(first)) != 0) out.flags |= cutbit(k);
      if (kWhole && !out.spill[k].empty()) out.spill[k].clear();
    }
    if (plan.numeric[k]) {
      const std::uint16_t shape = kWhole ? standardshape(out.text[k], out.len[k], plan.unshaped)
                                         : keyshape(out.text[k], out.len[k] | plan.unshaped);
      out.shape[k] = shape;
      out.flags |= unsigned{shape == 0} << k;
    }
  }
}

// True when from[0, n) holds more than 99 bytes that are kept of a key's
// text, with blanks, quotes and carriage returns dropped: the key is cut.
// Stops at the 100th.
inline bool cuttext(const char* from, std::size_t n) {
  Stepper step = Stepper::infield();
  int kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (step(from[i]) == Stepper::Byte::Text && ++kept > Stepper::kKept) return true;
  return false;
}

// Fast path: cuts the key values straight out of the record bytes
// rec[0..len), stopping once every key field is cut and enough fields are
// seen, with the code for `simd` (fastpath.h).  Reads whole groups of
// bytes: rec[len, len + kRecordSlack) must be readable too, as behind every
// record of BlockReader.  Returns the record's field count when it is below
// plan.need (a short record; `out` is then undefined), otherwise some count
// of at least plan.need.
int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out, Simd simd);

// Every field of one record as the plain path cuts it (delspace, then
// splitfields), from the record's raw bytes, which may come in parts: blanks,
// carriage returns and line feeds dropped, quotes toggling quoting and
// dropped, a zero byte ending the text, fields past the 100th ignored.  It
// stops once the record has `need` fields: only a short record's are wanted.
// With no `out` it does nothing.
// Fed whole records and parts alike, on the fast path only, and only for a
// short record or a record in parts.
class FieldCutter {
 public:
  FieldCutter(char delimiter, int need, FieldSet* out)
      : out_(out), delimiter_(delimiter), need_(need), step_(delimiter, true) {
    if (out == nullptr || need <= 1) {  // every record has a field: none is short
      if (out != nullptr) out->count = 1;
      done_ = true;
    }
  }
  // The next part, p[0, len).
  void feed(const char* p, std::size_t len);
  // After the last part: out.count is the record's number of fields when
  // below `need`, otherwise some count of at least `need`.
  void finish();

 private:
  void endfield();  // the field being read ends: it is the last so far
  FieldSet* out_;
  const char delimiter_;
  const int need_;
  Stepper step_;         // where the record stands by the reading rules
  bool done_ = false;    // the count is known: the rest changes nothing
  int field_ = 0;
  int j_ = 0;
};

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
  Stepper step_;         // where the record stands by the reading rules: a quote open
  int j_ = 0;            // bytes of the field's text written, when it is a key field
  int n_ = 0;            // the answer, once state_ is Cut
  bool zero_ = false;    // a zero byte ended the text while cutting
};

// The general cutter, for any whole record: one PartCutter fed the record
// as its only part.
int cutgeneral(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out);

// The fields of the short record rec[0, len) into `out`, as the plain path
// cuts them (FieldCutter): out.count is its number of fields.
void cutshort(const KeyPlan& plan, const char* rec, std::size_t len, FieldSet& out);

// How a record's key values stand against the base's.
// In order of the base's key against the record's, times the key's order.
enum class Verdict { InOrder, Equal, OutOfOrder };
static_assert(static_cast<int>(Verdict::InOrder) + 1 == static_cast<int>(Verdict::Equal) &&
              static_cast<int>(Verdict::Equal) + 1 == static_cast<int>(Verdict::OutOfOrder));

// Byte-wise, each byte unsigned, a text that begins the other first: below
// zero when a[0, la) comes first, zero when equal, above zero when b[0, lb)
// does.  Both are key slots: reads 16 bytes at a time, past the texts, in
// the groups the cutter writes them in.
[[gnu::always_inline]] inline int comparetext(const char* a, int la, const char* b, int lb) {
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
  const int within = 0 - static_cast<int>(at < n);  // picked by a mask: either is as likely
  return (bytes & within) | ((la - lb) & ~within);
}

// The number of NUMERIC key k, written as `f` says, read the first time it
// is asked for, with its bit in keys.fits.
// kWhole: the keys were cut whole, by the standard rules (a spilled text is
// read from its spill).
template <bool kWhole = false>
inline double numberof(KeySet& keys, int k, NumberFormat f = kPointDecimal) {
  if ((keys.numbered >> k & 1) == 0) {
    bool fits;
    if (kWhole && !keys.spill[k].empty()) keys.num[k] = keynum(keys.spill[k].c_str(), f, &fits);
    else keys.num[k] = keynumof(keys.text[k], keys.len[k], keys.text[k], f, &fits);
    keys.fits = (keys.fits & ~(1u << k)) | unsigned{fits} << k;
    keys.numbered |= 1u << k;
  }
  return keys.num[k];
}

// The verdict on NUMERIC texts whose doubles could not tell: their exact
// order by comparenumbers(), times `order`, a NaN on either side in order.
Verdict exactverdict(const char* prev, const char* cur, NumberFormat f, int order);

// Compares key k of `cur` with key k of the base `prev`.  Under plan.nulls
// an empty key stands before (-1) or after (1) every other, and two are
// equal.  Two NUMERIC texts of one shape compare by their bytes; any others
// by their doubles where these differ (rounding keeps the order of the
// numbers) or both fit, and else by their texts, exactly.
// kWhole: the keys were cut whole, by the standard rules, and are compared
// whole, whatever their length.  kNulls false: plan.nulls is known to be 0,
// and is not looked at.
template <bool kWhole = false, bool kNulls = true>
[[gnu::always_inline]] inline Verdict comparekey(const KeyPlan& plan, int k, KeySet& prev, KeySet& cur) {
  assert(kNulls || plan.nulls == 0);
  const int order = plan.order[k];
  if (kNulls && plan.nulls != 0) [[unlikely]] {
    // An empty key stands before or after every other, whatever the
    // order; a key text is empty only when nothing of it was cut.
    const bool before = prev.len[k] == 0, now = cur.len[k] == 0;
    if (before && now) return Verdict::Equal;
    if (before || now) return before == (plan.nulls < 0) ? Verdict::InOrder : Verdict::OutOfOrder;
  }
  int c;
  if (plan.numeric[k]) {
    const unsigned shape = cur.shape[k];
    if (shape == 0 || shape != prev.shape[k]) {
      const double p = numberof<kWhole>(prev, k, plan.numbers), q = numberof<kWhole>(cur, k, plan.numbers);
      if (p < q || p > q) {
        const bool before = order > 0 ? p < q : p > q;
        return before ? Verdict::InOrder : Verdict::OutOfOrder;
      }
      if (p == q && ((prev.fits & cur.fits) >> k & 1) != 0) return Verdict::Equal;
      return kWhole ? exactverdict(prev.ztext(k), cur.ztext(k), plan.numbers, order)
                    : exactverdict(prev.text[k], cur.text[k], plan.numbers, order);
    }
    if constexpr (kWhole) {
      const int n = shapedlength(static_cast<std::uint16_t>(shape));  // blanks after the number are no part of it
      c = comparetext(prev.text[k], n, cur.text[k], n);
    } else {
      c = comparetext(prev.text[k], prev.len[k], cur.text[k], cur.len[k]);
    }
    if ((shape & kShapeNegative) != 0) c = -c;
  } else if constexpr (kWhole) {
    if ((prev.spill[k].size() | cur.spill[k].size()) == 0) c = comparetext(prev.text[k], prev.len[k], cur.text[k], cur.len[k]);
    else c = prev.whole(k).compare(cur.whole(k));  // bytes as unsigned, as comparetext()
  } else {
    c = comparetext(prev.text[k], prev.len[k], cur.text[k], cur.len[k]);
  }
  // Worked out, not branched on: equal and in order are often both common.
  const int sign = (static_cast<int>(c > 0) - static_cast<int>(c < 0)) * order;
  return static_cast<Verdict>(sign + static_cast<int>(Verdict::Equal));
}

// What one record, once cut into `cur` with `n` fields counted, does to the
// check: too short, or the first of a call (it only becomes the base), or
// compared with the base `prev` key by key while equal; under plan.unique,
// equal in every key (there is at least one) is a fault too.  A fault's
// Step is its result code.  kUnique is plan.unique as a constant, so that
// the record loop of a check without unique keys tests nothing for them;
// kWhole that the keys were cut whole, by the standard rules (comparekey()).
// kKeys above 0 serves only a plan with no nulls (plan.nulls 0), whose
// comparisons then test nothing for them (fixedkeys()).
enum class Step { Next = SEQ_COMPLETED, Short = SEQ_SHORT, Order = SEQ_ORDER, Duplicate = SEQ_DUPLICATE };
template <bool kUnique, int kKeys = 0, bool kWhole = false>
[[gnu::always_inline]] inline Step step(const KeyPlan& plan, int n, KeySet*& prev, KeySet*& cur, bool& first, int* position) {
  assert(plan.unique == kUnique && (kKeys == 0 || kKeys == plan.nkeys));
  const int nkeys = kKeys > 0 ? kKeys : plan.nkeys;
  if (n < plan.need) {
    first = true;
    *position = n;
    return Step::Short;
  }
  if (!first && nkeys > 0) {
    // Key by key while equal; the count is tested first, so that the last
    // key's answer takes no branch until it is known to be a fault.
    int k = 0;
    Verdict v = comparekey<kWhole, kKeys == 0>(plan, 0, *prev, *cur);
    while (k + 1 < nkeys && v == Verdict::Equal) v = comparekey<kWhole, kKeys == 0>(plan, ++k, *prev, *cur);
    if (v == Verdict::OutOfOrder) {
      first = true;
      *position = k + 1;
      return Step::Order;
    }
    if (kUnique && v == Verdict::Equal) {  // equal in every key: k is the last
      first = true;
      *position = nkeys;
      return Step::Duplicate;
    }
  }
  first = false;
  std::swap(prev, cur);  // this record is the next base
  return Step::Next;
}
// Tallies into `s` what record number `record`, cut into `cur` (not short),
// shows of the surprises: its NUMERIC keys with no number or with more
// than their number, and the keys
// that compare equal to those of its base `prev` (none when `first`) while
// one text or both are cut; keys as far as the comparison of step() goes.
// Numbers are read as comparekey() reads them.  Called only for a record
// with flags set in cur or prev: the rest shows none.
void tallysurprises(const KeyPlan& plan, KeySet& prev, KeySet& cur, bool first, long long record, Surprises& s);
// Its two parts: the keys of `cur` with no number or more than it (an
// empty key, under plan.nulls, neither), and a
// record whose text a zero byte ended, and the keys equal only as cut
// against `prev`.  A first record's line is cur.line (Surprises).
void tallynumbers(const KeyPlan& plan, const KeySet& cur, long long record, Surprises& s);
void tallycutequal(const KeyPlan& plan, KeySet& prev, KeySet& cur, long long record, Surprises& s);
// The same for every cut record, at the cost of one test for the usual one.
[[gnu::always_inline]] inline void looksurprises(const KeyPlan& plan, KeySet& prev, KeySet& cur, bool first,
                                                 long long record, Surprises& s) {
  if ((cur.flags | prev.flags) != 0) [[unlikely]] tallysurprises(plan, prev, cur, first, record, s);
}

// step() for the plan's own `unique` and rules, where a test per record
// costs nothing that counts.
inline Step step(const KeyPlan& plan, int n, KeySet*& prev, KeySet*& cur, bool& first, int* position) {
  if (plan.rules == Rules::Standard)
    return plan.unique ? step<true, 0, true>(plan, n, prev, cur, first, position)
                       : step<false, 0, true>(plan, n, prev, cur, first, position);
  return plan.unique ? step<true>(plan, n, prev, cur, first, position) : step<false>(plan, n, prev, cur, first, position);
}

}  // namespace engine
