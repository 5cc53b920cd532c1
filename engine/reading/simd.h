// The instruction sets that the fast path is built for.
#pragma once

namespace engine {

// Each gives the same answers; the fast path takes the best that the
// processor has unless told.
enum class Simd {
  Sse2,  // 16 bytes at a time: every x86-64
  Avx2,  // 32-byte comparisons, with POPCNT, TZCNT and PCLMULQDQ
};

// The best instruction set of this processor.
Simd bestsimd();

}  // namespace engine
