#include "numconv.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "bytes16.h"

namespace engine {

namespace {

using engine::Bytes16;
using engine::digitmask;
using engine::eqmask;
using engine::load16;

bool isdigit8(unsigned char c) { return c >= '0' && c <= '9'; }
bool isblank8(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr long kExpCap = 1000000;  // far past the double range

// mant * 10^exp10, correctly rounded.  Exact when both mant and 10^|exp10|
// are exact doubles, since one IEEE operation on exact operands rounds once;
// otherwise the normalised decimal "<mant>e<exp10>" goes to from_chars, which
// rounds correctly and knows no locale.
double scale(std::uint64_t mant, long exp10) {
  if (mant < (std::uint64_t{1} << 53) && exp10 >= -22 && exp10 <= 22) {
    const double m = static_cast<double>(mant);
    return exp10 >= 0 ? m * kPow10[exp10] : m / kPow10[-exp10];
  }
  char buf[48];
  char* end = std::to_chars(buf, buf + 24, mant).ptr;
  *end++ = 'e';
  end = std::to_chars(end, buf + sizeof buf, exp10).ptr;
  double value = 0;
  const auto res = std::from_chars(buf, end, value);
  if (res.ec == std::errc::result_out_of_range)
    return exp10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return value;
}

// The value of the n (0 to 8) decimal digits at p; reads 8 bytes.
std::uint64_t digits8(const char* p, int n) {
  std::uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Shifted so that the n digits are the last of eight, behind zero bytes;
    // then pairs, quads and octets of digits are combined in place.
    std::memcpy(&x, p, 8);
    x = (x << ((64 - 8 * n) & 63)) & (n == 0 ? 0 : ~std::uint64_t{0});
    x = (x & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
    x = (x & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
    x = (x & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32;
  } else {
    for (int i = 0; i < n; ++i) x = x * 10 + static_cast<unsigned>(p[i] - '0');
  }
  return x;
}

}  // namespace

bool plaindecimal(const char* bytes, std::size_t len, double* value) {
  // At most 15 digits form an exact integer below 2^53 and the point an
  // exact power of ten, so one division rounds correctly.
  if (len > 16) return false;
  const Bytes16 v = load16(bytes);
  const unsigned negative = bytes[0] == '-';
  const unsigned body = ((1u << len) - 1) & ~negative;
  const unsigned digits = digitmask(v) & body;
  const unsigned points = eqmask(v, '.') & body;
  if ((digits | points) != body || digits == 0 || (points & (points - 1)) != 0) return false;
  const int at = points != 0 ? std::countr_zero(points) : static_cast<int>(len);
  const int whole = at - static_cast<int>(negative);
  const int frac = points != 0 ? static_cast<int>(len) - at - 1 : 0;
  if (whole > 8 || frac > 8 || whole + frac > 15) return false;
  const std::uint64_t mant = digits8(bytes + negative, whole) * kPow10Int[frac] + digits8(bytes + at + 1, frac);
  const double magnitude = static_cast<double>(mant) / kPow10[frac];
  *value = negative ? -magnitude : magnitude;
  return true;
}

double keynumof(const char* bytes, std::size_t len, const char* text, NumberFormat f, bool* fits) {
  double value = 0;
  if (f.decimal == '.' && plaindecimal(bytes, len, &value)) {
    if (fits != nullptr) *fits = true;
    return value;
  }
  return keynum(text, f, fits);
}

bool hasnumber(const char* text, NumberFormat f) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (isblank8(*p)) ++p;
  if (*p == '+' || *p == '-') {
    ++p;
    if ((p[0] == 'I' && p[1] == 'N' && p[2] == 'F') || (p[0] == 'N' && p[1] == 'A' && p[2] == 'N')) return true;
  }
  if (*p == static_cast<unsigned char>(f.decimal)) ++p;
  return isdigit8(*p);
}

namespace {

// The number at the start of a text as it is written, found once for the
// double of keynum() and for the exact order of comparenumbers():
// value = (negative ? -1 : 1) * 0.D * 10^point, where D is the digits
// from `first` to `last` (the decimal mark and thousands separators among
// them passed over) and point counts from the first of them.
struct Written {
  enum class Kind { Zero, Finite, Infinite, NotANumber };
  Kind kind = Kind::Zero;  // Zero also for no number
  bool negative = false;
  const unsigned char* first = nullptr;  // Finite: the first significant digit
  const unsigned char* last = nullptr;   // Finite: just past the last digit before the exponent
  // Finite: the point, exactly, when the exponent has at most 18
  // significant digits.  With more (`longexp`), the exponent's digits are
  // [expfirst, explast) with the sign `expnegative`, and `point` holds
  // only what the mantissa adds to them.
  long long point = 0;
  bool longexp = false;
  bool expnegative = false;
  const unsigned char* expfirst = nullptr;
  const unsigned char* explast = nullptr;
  const char* end = nullptr;  // numberend()
};

constexpr int kExpDigits = 18;  // an exponent of this many significant digits fits a long long with room

Written scannumber(const char* text, NumberFormat f) {
  Written w;
  w.end = text;
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (isblank8(*p)) ++p;
  if (*p == '+' || *p == '-') {
    w.negative = *p++ == '-';
    const bool inf = p[0] == 'I' && p[1] == 'N' && p[2] == 'F', nan = p[0] == 'N' && p[1] == 'A' && p[2] == 'N';
    if (inf || nan) {
      w.kind = inf ? Written::Kind::Infinite : Written::Kind::NotANumber;
      w.end = reinterpret_cast<const char*>(p + 3);
      return w;
    }
  }
  const auto mark = static_cast<unsigned char>(f.decimal);
  const auto group = static_cast<unsigned char>(f.thousands);
  const auto nonumber = [&w] {  // 0, whatever sign stood before: reading stops at the text's start
    w.negative = false;
    return w;
  };
  bool anydigit = false;
  long long point = 0;  // digits from the first significant one up to the mark, less zeros after the mark before it
  for (;; ++p) {
    // A thousands separator between two digits is passed over.
    if (*p == group && group != 0 && anydigit && isdigit8(p[1])) continue;
    if (!isdigit8(*p)) break;
    anydigit = true;
    if (w.first == nullptr && *p == '0') continue;  // leading zero
    if (w.first == nullptr) w.first = p;
    ++point;
  }
  if (*p == mark) {
    if (!anydigit && !isdigit8(p[1])) return nonumber();  // a lone mark
    for (++p; isdigit8(*p); ++p) {
      anydigit = true;
      if (w.first == nullptr && *p == '0') --point;
      else if (w.first == nullptr) w.first = p;
    }
  }
  if (!anydigit) return nonumber();
  w.last = p;

  if (*p == 'e' || *p == 'E') {
    const unsigned char* q = p + 1;
    const bool eneg = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (isdigit8(*q)) {
      while (*q == '0') ++q;
      const unsigned char* digits = q;
      long long e = 0;
      for (; isdigit8(*q); ++q)
        if (q - digits < kExpDigits) e = e * 10 + (*q - '0');
      if (q - digits > kExpDigits) {
        w.longexp = true;
        w.expnegative = eneg;
        w.expfirst = digits;
        w.explast = q;
      } else {
        point += eneg ? -e : e;  // |e| < 10^18 and |point| below the text's length: no overflow
      }
      p = q;
    }
  }
  w.end = reinterpret_cast<const char*>(p);
  if (w.first != nullptr) {
    w.kind = Written::Kind::Finite;
    w.point = point;
  }
  return w;
}

// The double of a number as written, and whether it fits (numberfits()).
double todouble(const Written& w, bool* fits) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  *fits = w.kind != Written::Kind::NotANumber;
  switch (w.kind) {
    case Written::Kind::Zero: return w.negative ? -0.0 : 0.0;
    case Written::Kind::Infinite: return w.negative ? -inf : inf;
    case Written::Kind::NotANumber: return w.negative ? -nan : nan;
    case Written::Kind::Finite: break;
  }
  std::uint64_t mant = 0;  // the first 19 significant digits
  int taken = 0;           // how many of them
  long long digits = 0;    // every digit, and the count up to the last that is not 0
  long long significant = 0;
  for (const unsigned char* p = w.first; p != w.last; ++p) {
    if (!isdigit8(*p)) continue;  // the mark, a thousands separator
    ++digits;
    if (*p != '0') significant = digits;
    if (taken < 19) {
      mant = mant * 10 + (*p - '0');
      ++taken;
    }
  }
  double v;
  if (w.longexp) {
    v = w.expnegative ? 0.0 : inf;
    *fits = false;
  } else {
    // value = mant * 10^(point - taken); far past the double range either way, a bound keeps it short.
    const long long exp10 = std::clamp<long long>(w.point - taken, -kExpCap, kExpCap);
    v = scale(mant, exp10);
    *fits = significant <= 15 && w.point >= -306 && w.point <= 308;
  }
  return w.negative ? -v : v;
}

// The point of a number whose exponent has more than 18 significant
// digits, exactly, as a sign and a digit string with no leading zero: the
// exponent's value is at least 10^18 and so above what the mantissa adds
// (below the text's length), whose sign it keeps.
struct BigPoint {
  bool negative;
  std::string digits;
};
BigPoint bigpoint(const Written& w) {
  BigPoint b{w.expnegative, std::string(reinterpret_cast<const char*>(w.expfirst), reinterpret_cast<const char*>(w.explast))};
  // digits + sign * add, where the magnitude of the digits is the greater.
  // The point is s * M + a for the exponent's sign s and digits M, and
  // the mantissa's share a: its magnitude M + s * a, of the sign s.
  const long long add = w.expnegative ? -w.point : w.point;
  int carry = 0;
  std::uint64_t rest = static_cast<std::uint64_t>(add < 0 ? -add : add);
  const bool subtract = add < 0;
  for (std::size_t i = b.digits.size(); i-- > 0;) {
    int d = b.digits[i] - '0' + (subtract ? -static_cast<int>(rest % 10) : static_cast<int>(rest % 10)) + carry;
    rest /= 10;
    carry = 0;
    if (d < 0) { d += 10; carry = -1; }
    if (d > 9) { d -= 10; carry = 1; }
    b.digits[i] = static_cast<char>('0' + d);
    if (rest == 0 && carry == 0) break;
  }
  if (carry > 0) b.digits.insert(b.digits.begin(), '1');
  b.digits.erase(0, std::min(b.digits.find_first_not_of('0'), b.digits.size() - 1));
  return b;
}
BigPoint bigpoint(long long point) {
  const std::uint64_t m = point < 0 ? 0 - static_cast<std::uint64_t>(point) : static_cast<std::uint64_t>(point);
  return {point < 0, std::to_string(m)};
}

std::strong_ordering comparepoints(const Written& a, const Written& b) {
  if (!a.longexp && !b.longexp) return a.point <=> b.point;
  const BigPoint x = a.longexp ? bigpoint(a) : bigpoint(a.point), y = b.longexp ? bigpoint(b) : bigpoint(b.point);
  if (x.negative != y.negative) return x.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  std::strong_ordering mag = x.digits.size() <=> y.digits.size();
  if (mag == 0) mag = x.digits.compare(y.digits) <=> 0;
  return x.negative ? 0 <=> mag : mag;
}

// The magnitudes of two Finite numbers: by the point, then digit by digit,
// the digits that one has past the other's last counting only when not 0.
std::strong_ordering comparemagnitudes(const Written& a, const Written& b) {
  if (const std::strong_ordering o = comparepoints(a, b); o != 0) return o;
  const unsigned char *p = a.first, *q = b.first;
  for (;;) {
    while (p != a.last && !isdigit8(*p)) ++p;
    while (q != b.last && !isdigit8(*q)) ++q;
    if (p == a.last || q == b.last) break;
    if (*p != *q) return *p <=> *q;
    ++p;
    ++q;
  }
  for (; p != a.last; ++p)
    if (*p >= '1' && *p <= '9') return std::strong_ordering::greater;
  for (; q != b.last; ++q)
    if (*q >= '1' && *q <= '9') return std::strong_ordering::less;
  return std::strong_ordering::equal;
}

}  // namespace

double keynum(const char* text, NumberFormat f, bool* fits) {
  bool fit;
  const double v = todouble(scannumber(text, f), &fit);
  if (fits != nullptr) *fits = fit;
  return v;
}

bool numberfits(const char* text, NumberFormat f) {
  bool fit;
  keynum(text, f, &fit);
  return fit;
}

std::partial_ordering comparenumbers(const char* a, const char* b, NumberFormat f) {
  const Written x = scannumber(a, f), y = scannumber(b, f);
  using Kind = Written::Kind;
  if (x.kind == Kind::NotANumber || y.kind == Kind::NotANumber) return std::partial_ordering::unordered;
  // -2 -INF, -1 below zero, 0 zero, 1 above zero, 2 +INF.
  const auto rank = [](const Written& w) {
    const int r = w.kind == Kind::Zero ? 0 : w.kind == Kind::Infinite ? 2 : 1;
    return w.negative ? -r : r;
  };
  const int rx = rank(x), ry = rank(y);
  if (rx != ry || (rx != 1 && rx != -1)) return rx <=> ry;
  const std::strong_ordering mag = comparemagnitudes(x, y);
  return rx > 0 ? mag : 0 <=> mag;
}

std::string numbertext(const char* text, NumberFormat f) {
  bool fit;
  const double v = keynum(text, f, &fit);
  if (fit || std::isnan(v)) {
    char number[32];
    std::snprintf(number, sizeof number, "%.15g", v);
    return number;
  }
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (isblank8(*p)) ++p;
  return {reinterpret_cast<const char*>(p), numberend(text, f)};
}

const char* numberend(const char* text, NumberFormat f) { return scannumber(text, f).end; }

bool morethannumber(const char* text, NumberFormat f) {
  auto p = reinterpret_cast<const unsigned char*>(numberend(text, f));
  if (p == reinterpret_cast<const unsigned char*>(text)) return false;  // no number
  while (isblank8(*p)) ++p;
  return *p != '\0';
}

}  // namespace engine
