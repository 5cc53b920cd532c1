// Sixteen bytes at a time: which of them equal a given byte, as a bit mask
// (bit i for byte i).  SSE2 where the compiler has it (every x86-64), plain
// loops elsewhere.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// 16 bytes of 0xFF, then 16 zero bytes: load16(kFirstBytes + 16 - n) keeps
// the first n bytes (0 to 16) of a group, ANDed with it.
alignas(32) inline constexpr unsigned char kFirstBytes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

#if defined(__SSE2__)

using Bytes16 = __m128i;

inline Bytes16 load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(char* p, Bytes16 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// c in every byte.
inline Bytes16 broadcast16(char c) { return _mm_set1_epi8(c); }
// 0xFF where v holds c, 0 elsewhere.
inline Bytes16 eqbytes(Bytes16 v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline Bytes16 orbytes(Bytes16 a, Bytes16 b) { return _mm_or_si128(a, b); }
inline Bytes16 andbytes(Bytes16 a, Bytes16 b) { return _mm_and_si128(a, b); }
// The top bit of each byte.
inline unsigned topbits(Bytes16 v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
inline unsigned eqmask(Bytes16 v, char c) { return topbits(eqbytes(v, c)); }
// Bytes that are the same in a and b.
inline unsigned eqmask16(Bytes16 a, Bytes16 b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
// Bytes '0' to '9'.
inline unsigned digitmask(Bytes16 v) {
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
}

#else

struct Bytes16 {
  char b[16];
};

inline Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(v.b, p, 16);
  return v;
}
inline void store16(char* p, Bytes16 v) { std::memcpy(p, v.b, 16); }
inline Bytes16 broadcast16(char c) {
  Bytes16 v;
  std::memset(v.b, c, 16);
  return v;
}
inline Bytes16 eqbytes(Bytes16 v, char c) {
  for (char& b : v.b) b = b == c ? '\xFF' : '\0';
  return v;
}
inline Bytes16 orbytes(Bytes16 a, Bytes16 b) {
  for (int i = 0; i < 16; ++i) a.b[i] = static_cast<char>(a.b[i] | b.b[i]);
  return a;
}
inline Bytes16 andbytes(Bytes16 a, Bytes16 b) {
  for (int i = 0; i < 16; ++i) a.b[i] = static_cast<char>(a.b[i] & b.b[i]);
  return a;
}
inline unsigned topbits(Bytes16 v) {
  unsigned m = 0;
  for (int i = 0; i < 16; ++i)
    if (static_cast<unsigned char>(v.b[i]) & 0x80) m |= 1u << i;
  return m;
}
inline unsigned eqmask(Bytes16 v, char c) { return topbits(eqbytes(v, c)); }
inline unsigned eqmask16(Bytes16 a, Bytes16 b) {
  unsigned m = 0;
  for (int i = 0; i < 16; ++i)
    if (a.b[i] == b.b[i]) m |= 1u << i;
  return m;
}
inline unsigned digitmask(Bytes16 v) {
  unsigned m = 0;
  for (int i = 0; i < 16; ++i)
    if (v.b[i] >= '0' && v.b[i] <= '9') m |= 1u << i;
  return m;
}

#endif

// The bytes of v that are any of `set` (a stop set of stepper.h).
template <std::size_t N>
inline unsigned eqmaskof(Bytes16 v, const char (&set)[N]) {
  Bytes16 m = eqbytes(v, set[0]);
  for (std::size_t i = 1; i < N; ++i) m = orbytes(m, eqbytes(v, set[i]));
  return topbits(m);
}

}  // namespace engine
