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

double keynumof(const char* bytes, std::size_t len, const char* text) {
  double value = 0;
  return plaindecimal(bytes, len, &value) ? value : keynum(text);
}

bool hasnumber(const char* text) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (isblank8(*p)) ++p;
  if (*p == '+' || *p == '-') {
    ++p;
    if ((p[0] == 'I' && p[1] == 'N' && p[2] == 'F') || (p[0] == 'N' && p[1] == 'A' && p[2] == 'N')) return true;
  }
  if (*p == '.') ++p;
  return isdigit8(*p);
}

double keynum(const char* text) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (isblank8(*p)) ++p;

  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p++ == '-';
    if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F')
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N')
      return negative ? -std::numeric_limits<double>::quiet_NaN()
                      : std::numeric_limits<double>::quiet_NaN();
  }

  std::uint64_t mant = 0;  // the first 19 significant digits
  int taken = 0;           // how many of them
  long exp10 = 0;          // value = mant * 10^exp10
  bool anydigit = false;

  for (; isdigit8(*p); ++p) {
    anydigit = true;
    if (taken == 0 && *p == '0') continue;          // leading zero
    if (taken < 19) { mant = mant * 10 + (*p - '0'); ++taken; }
    else ++exp10;                                   // dropped digit, magnitude only
  }
  if (*p == '.') {
    for (++p; isdigit8(*p); ++p) {
      anydigit = true;
      if (taken == 0 && *p == '0') { --exp10; continue; }
      if (taken < 19) { mant = mant * 10 + (*p - '0'); ++taken; --exp10; }
    }
  }
  if (!anydigit) return 0.0;

  if (*p == 'e' || *p == 'E') {
    const unsigned char* q = p + 1;
    bool eneg = false;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    if (isdigit8(*q)) {
      long e = 0;
      for (; isdigit8(*q); ++q)
        if (e < kExpCap) e = e * 10 + (*q - '0');
      exp10 += eneg ? -e : e;
    }
  }

  if (mant == 0) return negative ? -0.0 : 0.0;
  const double v = scale(mant, exp10);
  return negative ? -v : v;
}

}  // namespace engine
