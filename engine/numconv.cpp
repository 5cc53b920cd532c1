#include "numconv.h"

#include <bit>
#include <charconv>
#include <cstdint>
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
constexpr long kExpCap = 1000000;  // far past the double range, short of overflow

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
  // The digits form an exact integer below 2^53 and the point an exact
  // power of ten, so one division rounds correctly.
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
  if (whole > 8 || frac > 8) return false;
  const std::uint64_t mant = digits8(bytes + negative, whole) * kPow10Int[frac] + digits8(bytes + at + 1, frac);
  const double magnitude = static_cast<double>(mant) / kPow10[frac];
  *value = negative ? -magnitude : magnitude;
  return true;
}

double keynumof(const char* bytes, std::size_t len, const char* text, NumberFormat f) {
  double value = 0;
  return f.decimal == '.' && plaindecimal(bytes, len, &value) ? value : keynum(text, f);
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

// keynum() and numberend() in one: the number at `text`, and where it ends.
double readnumber(const char* text, NumberFormat f, const char** end) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  const auto stop = [&](double v, const unsigned char* at) {
    *end = reinterpret_cast<const char*>(at);
    return v;
  };
  while (isblank8(*p)) ++p;

  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p++ == '-';
    if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F')
      return stop(negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity(), p + 3);
    if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N')
      return stop(negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN(),
                  p + 3);
  }
  const auto mark = static_cast<unsigned char>(f.decimal);
  const auto group = static_cast<unsigned char>(f.thousands);

  std::uint64_t mant = 0;  // the first 19 significant digits
  int taken = 0;           // how many of them
  long exp10 = 0;          // value = mant * 10^exp10
  bool anydigit = false;

  for (;; ++p) {
    // A thousands separator between two digits is passed over.
    if (*p == group && group != 0 && anydigit && isdigit8(p[1])) continue;
    if (!isdigit8(*p)) break;
    anydigit = true;
    if (taken == 0 && *p == '0') continue;          // leading zero
    if (taken < 19) { mant = mant * 10 + (*p - '0'); ++taken; }
    else ++exp10;                                   // dropped digit, magnitude only
  }
  if (*p == mark) {
    if (!anydigit && !isdigit8(p[1])) return stop(0.0, reinterpret_cast<const unsigned char*>(text));
    for (++p; isdigit8(*p); ++p) {
      anydigit = true;
      if (taken == 0 && *p == '0') { --exp10; continue; }
      if (taken < 19) { mant = mant * 10 + (*p - '0'); ++taken; --exp10; }
    }
  }
  if (!anydigit) return stop(0.0, reinterpret_cast<const unsigned char*>(text));

  if (*p == 'e' || *p == 'E') {
    const unsigned char* q = p + 1;
    bool eneg = false;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    if (isdigit8(*q)) {
      long e = 0;
      for (; isdigit8(*q); ++q)
        if (e < kExpCap) e = e * 10 + (*q - '0');
      exp10 += eneg ? -e : e;
      p = q;
    }
  }

  if (mant == 0) return stop(negative ? -0.0 : 0.0, p);
  const double v = scale(mant, exp10);
  return stop(negative ? -v : v, p);
}

}  // namespace

double keynum(const char* text, NumberFormat f) {
  const char* end;
  return readnumber(text, f, &end);
}

const char* numberend(const char* text, NumberFormat f) {
  const char* end;
  readnumber(text, f, &end);
  return end;
}

bool morethannumber(const char* text, NumberFormat f) {
  auto p = reinterpret_cast<const unsigned char*>(numberend(text, f));
  if (p == reinterpret_cast<const unsigned char*>(text)) return false;  // no number
  while (isblank8(*p)) ++p;
  return *p != '\0';
}

}  // namespace engine
