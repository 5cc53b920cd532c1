// keynum against a slow reference: the number syntax parsed here on its own
// into an exact decimal (at most 19 significant digits and an exponent), the
// exact order of two such decimals, and their correctly rounded doubles.
// keynum, and keynumof on a text as it stands in a key slot, must give the
// rounded value of the reference decimal, and the engine's NUMERIC
// comparison must order two texts as the reference does, both from numbers
// and from key texts as the fast cutters leave them (by their bytes when
// the two have one shape).  hasnumber must tell the texts with no number
// as the reference parse does, and numberend where it stops reading.  Each
// input is read under every number format: the point, the decimal comma
// with points between thousands, the point with commas between thousands.
// Input: text A, a zero byte, text B (B is empty without a zero byte).
#include <algorithm>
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
  std::string digits;   // 1 to 19 significant digits, no leading or trailing zero
  long long point = 0;  // where the decimal point stands, counted from the first digit
  bool number = false;  // a digit, or a signed INF or NAN, was found: no 0 for want of a number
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
    const bool eneg = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    if (isdigit8(*e)) s = e;
    for (; isdigit8(*s); ++s)  // saturates far beyond any double and any input length
      exponent = std::min(exponent * 10 + (*s - '0'), 1'000'000'000'000'000LL);
    if (eneg) exponent = -exponent;
  }
  *end = s;

  const std::size_t first = written.find_first_not_of('0');
  if (first == std::string::npos) return d;
  d.kind = Decimal::Finite;
  d.digits = written.substr(first, 19);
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

// The correctly rounded double of the decimal.  The text handed to strtod is
// already normalised (digits and a decimal exponent, no point, no sign), so
// strtod only rounds.
double rounded(const Decimal& d) {
  double v = 0;
  if (d.kind == Decimal::NotANumber) return std::numeric_limits<double>::quiet_NaN();
  if (d.kind == Decimal::Infinite) v = std::numeric_limits<double>::infinity();
  if (d.kind == Decimal::Finite) {
    const std::string text =
        d.digits + "e" + std::to_string(d.point - static_cast<long long>(d.digits.size()));
    v = std::strtod(text.c_str(), nullptr);
  }
  return d.negative ? -v : v;
}

// What the engine must say of base `a` then current `b` under one NUMERIC key.
Verdict expected(const Decimal& a, const Decimal& b, int order) {
  if (a.kind == Decimal::NotANumber || b.kind == Decimal::NotANumber) return Verdict::InOrder;
  const int exact = exactorder(a, b);
  // Rounding may make two different decimals one double, but never turns their order.
  if (exact == 0 || rounded(a) == rounded(b)) return Verdict::Equal;
  return (exact < 0) == (order > 0) ? Verdict::InOrder : Verdict::OutOfOrder;
}

// The engine's verdict on texts a then b, with the keys as the plain path
// holds them (numbers read by keynum) or, when the texts fit a key slot, as
// the fast cutters do (texts with their shapes, which decide by the bytes
// when alike, numbers read only when asked for).
Verdict engineverdict(const std::string& a, const std::string& b, int order, bool fast, engine::NumberFormat f) {
  engine::KeyPlan plan;
  const engine::Order o = order > 0 ? engine::Order::Ascending : engine::Order::Descending;
  engine::Description d;
  d.key(0, engine::Attr::Numeric, o).numbers = f;
  require(engine::makeplan(d, plan), "one NUMERIC key is a usable table");
  static engine::KeySet base, current;
  for (auto [keys, text] : {std::pair{&base, &a}, std::pair{&current, &b}}) {
    if (fast) {
      std::memset(keys->text[0], '7', engine::kKeySlot);  // digits left from an earlier, longer value
      std::memcpy(keys->text[0], text->c_str(), text->size() + 1);
      keys->len[0] = static_cast<unsigned char>(text->size());
      engine::finishkeys(plan, *keys);
    } else {
      keys->shape[0] = 0;
      keys->num[0] = keynum(text->c_str(), f);
      keys->numbered = ~0u;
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
  checkvalue("keynum", text, keynum(text.c_str(), f), ref);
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
    for (const int order : {1, -1}) {
      require(engineverdict(a, b, order, false, f) == expected(da, db, order),
              "the NUMERIC comparison orders two texts as the reference does");
      if (a.size() < SEQ_FIELD_SIZE && b.size() < SEQ_FIELD_SIZE)
        require(engineverdict(a, b, order, true, f) == expected(da, db, order),
                "the NUMERIC comparison of key texts as cut orders them as the reference does");
    }
  }
  return 0;
}
