#include "fastpath.h"

#include <atomic>
#include <cassert>
#include <bit>
#include <cstdint>
#include <cstring>

#include "bytes16.h"
#include "standard.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUERNLOW_X86 1
#endif

namespace engine {
// What each Group below looks for, as the reading rules (stepper.h) state
// it: quotes and zero bytes change the cutting (kOwnStops; the AVX2 group
// keeps `quote` and `zero`), a key's text loses blanks, quotes and carriage
// returns (drops(): kOwnDrops without the line feed, which no record
// holds, and the quote), and a block's lines end at line feeds and at 0x1A.
static_assert(sizeof kOwnStops == 2 && kOwnStops[0] == kQuote && kOwnStops[1] == kZero);
static_assert(sizeof kOwnDrops == 3 && oneof(kOwnDrops, kBlank) && oneof(kOwnDrops, kReturn) &&
              oneof(kOwnDrops, kLineFeed) && oneof(kOwnStops, kQuote));
}  // namespace engine

namespace engine {

namespace sse2 {

// Sixteen bytes at a time, with what every x86-64 has (or plain loops elsewhere).
struct Group {
  static constexpr int kBytes = 16;
  using Mask = std::uint32_t;
  static constexpr Mask kAll = 0xFFFF;
  struct Bytes {
    Bytes16 v;
  };
  explicit Group(char delimiter) : separator(broadcast16(delimiter)) {}
  Bytes16 separator;
  static Bytes load(const char* p) { return {load16(p)}; }
  Mask separators(Bytes b) const { return eqmask16(b.v, separator); }
  Mask quotes(Bytes b) const { return eqmask(b.v, kQuote); }
  Mask zeros(Bytes b) const { return eqmask(b.v, kZero); }
  Mask quotesorzeros(Bytes b) const { return eqmaskof(b.v, kOwnStops); }
  static int count(Mask m) {  // no popcount instruction in the baseline set
    m = m - ((m >> 1) & 0x5555);
    m = (m & 0x3333) + ((m >> 2) & 0x3333);
    m = (m + (m >> 4)) & 0x0F0F;
    return static_cast<int>((m + (m >> 8)) & 0x1F);
  }
  static Mask prefixxor(Mask m) {
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    return m & kAll;
  }
  std::uint64_t lines64(const char* p, bool* sub) const {
    const Bytes16 a = load16(p), b = load16(p + 16), c = load16(p + 32), d = load16(p + 48);
    const Bytes16 subs =
        orbytes(orbytes(eqbytes(a, kEndMark), eqbytes(b, kEndMark)), orbytes(eqbytes(c, kEndMark), eqbytes(d, kEndMark)));
    *sub = topbits(subs) != 0;
    return std::uint64_t{eqmask(a, kLineFeed)} | std::uint64_t{eqmask(b, kLineFeed)} << 16 |
           std::uint64_t{eqmask(c, kLineFeed)} << 32 | std::uint64_t{eqmask(d, kLineFeed)} << 48;
  }
  Bytes16 drops(Bytes16 v) const { return orbytes(orbytes(eqbytes(v, kBlank), eqbytes(v, kQuote)), eqbytes(v, kReturn)); }
};

#include "scan.inc"

}  // namespace sse2

#if QUERNLOW_X86
// Thirty-two bytes at a time, with the instructions of processors since
// about 2013: AVX2, and POPCNT, TZCNT and PCLMULQDQ for the masks.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt,pclmul"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt,pclmul")
#endif
namespace avx2 {

struct Group {
  static constexpr int kBytes = 64;
  using Mask = std::uint64_t;
  static constexpr Mask kAll = ~Mask{0};
  struct Bytes {
    __m256i lo, hi;
  };
  // The constants of the comparisons, hidden from the optimiser, which
  // would otherwise build each again in registers at every use.
  explicit Group(char delimiter)
      : separator(opaque(_mm256_set1_epi8(delimiter))),
        quote(opaque(_mm256_set1_epi8(kQuote))),
        zero(opaque(_mm256_setzero_si256())),
        lf(opaque(_mm256_set1_epi8(kLineFeed))),
        sub(opaque(_mm256_set1_epi8(kEndMark))),
        blank16(opaque(_mm_set1_epi8(kBlank))),
        quote16(opaque(_mm_set1_epi8(kQuote))),
        cr16(opaque(_mm_set1_epi8(kReturn))) {}
  __m256i separator, quote, zero, lf, sub;
  __m128i blank16, quote16, cr16;
  static __m256i opaque(__m256i v) {
    asm("" : "+x"(v));
    return v;
  }
  static __m128i opaque(__m128i v) {
    asm("" : "+x"(v));
    return v;
  }

  static Bytes load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  }
  static Mask mask(__m256i eq) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(eq)); }
  static Mask mask(__m256i lo, __m256i hi) { return mask(lo) | mask(hi) << 32; }
  Mask separators(Bytes b) const { return mask(_mm256_cmpeq_epi8(b.lo, separator), _mm256_cmpeq_epi8(b.hi, separator)); }
  Mask quotes(Bytes b) const { return mask(_mm256_cmpeq_epi8(b.lo, quote), _mm256_cmpeq_epi8(b.hi, quote)); }
  Mask zeros(Bytes b) const { return mask(_mm256_cmpeq_epi8(b.lo, zero), _mm256_cmpeq_epi8(b.hi, zero)); }
  Mask quotesorzeros(Bytes b) const {
    return mask(_mm256_or_si256(_mm256_cmpeq_epi8(b.lo, quote), _mm256_cmpeq_epi8(b.lo, zero)),
                _mm256_or_si256(_mm256_cmpeq_epi8(b.hi, quote), _mm256_cmpeq_epi8(b.hi, zero)));
  }
  static int count(Mask m) { return std::popcount(m); }
  static Mask prefixxor(Mask m) {  // a carry-less product with all ones
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(m)), _mm_set1_epi8(-1), 0);
    return static_cast<Mask>(_mm_cvtsi128_si64(product));
  }
  std::uint64_t lines64(const char* p, bool* found) const {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    *found = !_mm256_testz_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, sub), _mm256_cmpeq_epi8(b, sub)),
                                 _mm256_set1_epi8(-1));
    return mask(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
  }
  Bytes16 drops(Bytes16 v) const {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank16), _mm_cmpeq_epi8(v, quote16)), _mm_cmpeq_epi8(v, cr16));
  }
};

#include "scan.inc"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // QUERNLOW_X86

Simd bestsimd() {
#if QUERNLOW_X86
  static const Simd best = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                   __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul")
                               ? Simd::Avx2
                               : Simd::Sse2;
  return best;
#else
  return Simd::Sse2;
#endif
}

const FastPath& fastpath(Simd simd) {
  static const FastPath base{sse2::marklines, sse2::cutkeys, sse2::check, sse2::checkstandard};
#if QUERNLOW_X86
  static const FastPath wide{avx2::marklines, avx2::cutkeys, avx2::check, avx2::checkstandard};
  if (simd == Simd::Avx2 && bestsimd() == Simd::Avx2) return wide;
#endif
  return base;
}

MarkLines marklines(Simd simd) { return fastpath(simd).marklines; }

int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out, Simd simd) {
  return fastpath(simd).cutkeys(rec, len, plan, out);
}

Read cutparts(RecordLoop& loop, const char* rec, std::size_t len, int* n) {
  PartCutter cut(loop.plan, *loop.cur);
  FieldCutter fields(loop.plan.delimiter, loop.plan.need, loop.shortfields);
  Read r = Read::Part;
  loop.oddquotes = false;
  while (r == Read::Part) {
    if (loop.cancel.stop_requested()) return Read::Part;
    if (!cut.done()) cut.feed(rec, len);
    fields.feed(rec, len);
    loop.oddquotes ^= oddquotes(rec, len);
    publish(loop, loop.records);  // once a block: a long line is no long silence
    r = loop.block.next(&rec, &len);
  }
  assert(r != Read::End);  // the last part comes as a Record
  if (r == Read::Record) {
    loop.oddquotes ^= oddquotes(rec, len);
    cut.feed(rec, len);
    *n = cut.finish();
    fields.feed(rec, len);
    fields.finish();
  }
  return r;
}

}  // namespace engine
