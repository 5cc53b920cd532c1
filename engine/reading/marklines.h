// The marking of line ends in a block, the one pass over each block that the
// fast reader makes, for each instruction set the engine is built for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"

namespace engine {

// Marks the line feeds of buf[64 w, end) in lfbits, 64 bytes to a word,
// while they stand in groups of 64 bytes without 0x1A (with `check` false it
// does not look for 0x1A).  Returns the first group with one, or the number
// of groups.  The last group may be partly in use.
using MarkLines = std::size_t (*)(const char* buf, std::uint64_t* lfbits, std::size_t w, std::size_t end, bool check);

// The marking for `simd`, taken only if the processor has it.
MarkLines marklines(Simd simd);

}  // namespace engine
