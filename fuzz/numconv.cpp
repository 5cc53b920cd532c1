// keynum against a slow reference: the number syntax parsed here on its own
// into an exact decimal (every significant digit and an exponent), the
// exact order of two such decimals, and the correctly rounded doubles of
// their first 19 digits.  keynum, and keynumof on a text as it stands in a
// key slot, must give the rounded value of the reference decimal and say
// whether it fits as the reference counts its digits, comparenumbers must
// order two texts exactly as the reference does, and so must the engine's
// NUMERIC comparison, from key texts as the plain path leaves them (the
// texts alone), as numbers read on demand (doubles, then the texts where
// these cannot tell) and as the fast cutters leave them (by their bytes
// when the two have one shape).  hasnumber must tell the texts with no
// number as the reference parse does, and numberend where it stops
// reading.  An exponent of more than 18 digits is past the reference's
// exact arithmetic: such a text is read, but its order not checked.  Each
// input is read under every number format: the point, the decimal comma
// with points between thousands, the point with commas between thousands.
// Input: text A, a zero byte, text B (B is empty without a zero byte).
#include <algorithm>
#include <compare>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "input.h"
#include "numconv.h"
#include "record.h"

using engine::Verdict;
using engine::keynum;
using engine::keynumof;
using fuzz::require;

namespace {

// value = sign * 0.digits * 10^point, or zero, an infinity or NaN.
struct Decimal {
  enum Kind { Zero, Finite, Infinite, NotANumber } kind = Zero;
  bool negative = false;
  std::string digits;   // every significant digit, no leading or trailing zero
  long long point = 0;  // where the decimal point stands, counted from the first digit
  bool number = false;  // a digit, or a signed INF or NAN, was found: no 0 for want of a number
  bool longexp = false; // an exponent of more than 18 digits: the order is not checked
  bool expnegative = false;
};

bool isdigit8(char c) { return c >= '0' && c <= '9'; }

constexpr engine::NumberFormat kFormats[] = {engine::kPointDecimal, engine::kCommaDecimal, {'.', ','}};

// The number at `text` under format `f`, and in *end where it stops (text
// itself when there is none).
Decimal parse(const char* text, engine::NumberFormat f, const char** end) {
  Decimal d;
  const char* s = text;
  *end = text;
  while (*s != '\0' && std::strchr(" \t\n\v\f\r", *s) != nullptr) ++s;
  if (*s == '+' || *s == '-') {
    d.negative = *s++ == '-';
    for (const char* word : {"INF", "NAN"})
      if (std::strncmp(s, word, 3) == 0) {
        d.kind = word[0] == 'I' ? Decimal::Infinite : Decimal::NotANumber;
        d.number = true;
        *end = s + 3;
        return d;
      }
  }
  std::string written;  // every digit of the mantissa, in order
  long long before = 0; // how many of them stand before the point
  for (;; ++s) {
    if (f.thousands != '\0' && *s == f.thousands && !written.empty() && isdigit8(s[1])) continue;
    if (!isdigit8(*s)) break;
    written += *s;
    ++before;
  }
  if (*s == f.decimal && (!written.empty() || isdigit8(s[1])))
    for (++s; isdigit8(*s); ++s) written += *s;
  if (written.empty()) return d;
  d.number = true;

  long long exponent = 0;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    d.expnegative = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    if (isdigit8(*e)) s = e;
    std::string written_exp;
    for (; isdigit8(*s); ++s) written_exp += *s;
    written_exp.erase(0, std::min(written_exp.find_first_not_of('0'), written_exp.size()));
    if (written_exp.size() > 18) d.longexp = true;
    else if (!written_exp.empty()) exponent = std::stoll(written_exp);
    if (d.expnegative) exponent = -exponent;
  }
  *end = s;

  const std::size_t first = written.find_first_not_of('0');
  if (first == std::string::npos) return d;
  d.kind = Decimal::Finite;
  d.digits = written.substr(first);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  d.point = before - static_cast<long long>(first) + exponent;
  return d;
}

// -1, 0 or 1 as a stands to b, exactly; NaN never reaches here.
int exactorder(const Decimal& a, const Decimal& b) {
  const auto rank = [](const Decimal& d) {  // -2 -inf, -1 negative, 0 zero, 1 positive, 2 +inf
    const int r = d.kind == Decimal::Zero ? 0 : d.kind == Decimal::Infinite ? 2 : 1;
    return d.negative ? -r : r;
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra != 1 && ra != -1) return 0;
  int mag = 0;  // magnitudes: first the point, then the digits
  if (a.point != b.point) mag = a.point < b.point ? -1 : 1;
  else if (const int c = a.digits.compare(b.digits); c != 0) mag = c < 0 ? -1 : 1;
  return ra > 0 ? mag : -mag;
}

// The correctly rounded double of the decimal's first 19 significant
// digits.  The text handed to strtod is already normalised (digits and a
// decimal exponent, no point, no sign), so strtod only rounds.
double rounded(const Decimal& d) {
  double v = 0;
  if (d.kind == Decimal::NotANumber) return std::numeric_limits<double>::quiet_NaN();
  if (d.kind == Decimal::Infinite) v = std::numeric_limits<double>::infinity();
  if (d.kind == Decimal::Finite && d.longexp) v = d.expnegative ? 0.0 : std::numeric_limits<double>::infinity();
  else if (d.kind == Decimal::Finite) {
    const std::string kept = d.digits.substr(0, 19);
    const std::string text = kept + "e" + std::to_string(d.point - static_cast<long long>(kept.size()));
    v = std::strtod(text.c_str(), nullptr);
  }
  return d.negative ? -v : v;
}

// Whether the decimal fits its double: at most 15 significant digits in the
// normal range, or zero, no number or an infinity.
bool fits(const Decimal& d) {
  if (d.kind == Decimal::NotANumber) return false;
  if (d.kind != Decimal::Finite) return true;
  return !d.longexp && d.digits.size() <= 15 && d.point >= -306 && d.point <= 308;
}

// What the engine must say of base `a` then current `b` under one NUMERIC key.
Verdict expected(const Decimal& a, const Decimal& b, int order) {
  if (a.kind == Decimal::NotANumber || b.kind == Decimal::NotANumber) return Verdict::InOrder;
  const int exact = exactorder(a, b);
  if (exact == 0) return Verdict::Equal;
  return (exact < 0) == (order > 0) ? Verdict::InOrder : Verdict::OutOfOrder;
}
bool orderable(const Decimal& d) { return !(d.kind == Decimal::Finite && d.longexp); }

// How the engine holds a key when it compares: as the plain path does (the
// text alone, no number read), as numbers read when asked for (no shape),
// or, when the texts fit a key slot, as the fast cutters do (texts with
// their shapes, which decide by the bytes when alike).
enum class Held { Plain, Numbers, Shapes };

// The engine's verdict on texts a then b, held as `held` says.
Verdict engineverdict(const std::string& a, const std::string& b, int order, Held held, engine::NumberFormat f) {
  engine::KeyPlan plan;
  const engine::Order o = order > 0 ? engine::Order::Ascending : engine::Order::Descending;
  engine::Description d;
  d.key(0, engine::Attr::Numeric, o).numbers = f;
  require(engine::makeplan(d, plan), "one NUMERIC key is a usable table");
  static engine::KeySet base, current;
  for (auto [keys, text] : {std::pair{&base, &a}, std::pair{&current, &b}}) {
    std::memset(keys->text[0], '7', engine::kKeySlot);  // digits left from an earlier, longer value
    std::memcpy(keys->text[0], text->c_str(), text->size() + 1);
    keys->len[0] = static_cast<unsigned char>(text->size());
    keys->shape[0] = 0;
    keys->numbered = 0;
    if (held == Held::Shapes) engine::finishkeys(plan, *keys);
    if (held == Held::Plain) {  // as plainpath::cutkeysplain() leaves it
      keys->num[0] = std::numeric_limits<double>::quiet_NaN();
      keys->numbered = ~0u;
      keys->fits = 0;
    }
  }
  return engine::comparekey(plan, 0, base, current);
}

void checkvalue(const char* what, const std::string& text, double got, const Decimal& ref) {
  const double want = rounded(ref);
  if (std::isnan(got) == std::isnan(want) && (std::isnan(got) || got == want)) return;
  std::fprintf(stderr, "%s(\"%s\") = %.17g, the reference says %.17g\n", what, text.c_str(), got, want);
  require(false, "the conversion gives the correctly rounded reference value");
}

// keynumof on `text` as a key slot holds it: the text, its zero byte, and
// behind that digits left from an earlier, longer value, in a buffer of just
// the size that keynumof may read.
double inslot(const std::string& text, engine::NumberFormat f) {
  const std::size_t size = std::max<std::size_t>(text.size() + 1, 24);
  const auto slot = std::make_unique<char[]>(size);
  std::memset(slot.get(), '7', size);
  std::memcpy(slot.get(), text.c_str(), text.size() + 1);
  return keynumof(slot.get(), text.size(), slot.get(), f);
}

void checktext(const std::string& text, const Decimal& ref, const char* refend, engine::NumberFormat f) {
  bool fit = false;
  checkvalue("keynum", text, keynum(text.c_str(), f, &fit), ref);
  require(fit == fits(ref), "keynum says that a number fits its double as the reference counts its digits");
  require(engine::hasnumber(text.c_str(), f) == ref.number, "hasnumber tells a text with no number as the reference does");
  require(engine::numberend(text.c_str(), f) == refend, "numberend stops where the reference stops");
  const bool more = ref.number && std::string_view(refend).find_first_not_of(" \t\n\v\f\r") != std::string_view::npos;
  require(engine::morethannumber(text.c_str(), f) == more, "morethannumber tells a text that goes on after its number");
  if (text.size() < SEQ_FIELD_SIZE) checkvalue("keynumof", text, inslot(text, f), ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string a = input.substr(0, zero);
  const std::string b = zero == std::string::npos ? "" : input.substr(zero + 1).c_str();

  for (const engine::NumberFormat f : kFormats) {
    const char *enda, *endb;
    const Decimal da = parse(a.c_str(), f, &enda), db = parse(b.c_str(), f, &endb);
    checktext(a, da, enda, f);
    checktext(b, db, endb, f);
    if (!orderable(da) || !orderable(db)) continue;
    if (da.kind != Decimal::NotANumber && db.kind != Decimal::NotANumber) {
      const int exact = exactorder(da, db);
      require(engine::comparenumbers(a.c_str(), b.c_str(), f) == (exact <=> 0),
              "comparenumbers orders two texts exactly as the reference does");
    } else {
      require(engine::comparenumbers(a.c_str(), b.c_str(), f) == std::partial_ordering::unordered,
              "comparenumbers leaves a NaN unordered");
    }
    for (const int order : {1, -1}) {
      const Verdict want = expected(da, db, order);
      // A key slot holds 99 bytes: longer texts only as the standard rules' spills, which are read as texts.
      if (a.size() < SEQ_FIELD_SIZE && b.size() < SEQ_FIELD_SIZE) {
        require(engineverdict(a, b, order, Held::Plain, f) == want,
                "the NUMERIC comparison of texts as the plain path holds them orders them as the reference does");
        require(engineverdict(a, b, order, Held::Numbers, f) == want,
                "the NUMERIC comparison of numbers read on demand orders them as the reference does");
        require(engineverdict(a, b, order, Held::Shapes, f) == want,
                "the NUMERIC comparison of key texts as cut orders them as the reference does");
      }
    }
  }
  return 0;
}
