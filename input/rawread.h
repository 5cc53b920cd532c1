// How bytes are taken from a descriptor, the lowest layer of the input:
// the one type of raw read that the sources, the decoders and the engine's
// readers share, and the system's.  The standard library and POSIX only.
#pragma once

#include <cstddef>
#include <functional>

namespace input {

// How a source takes raw bytes from its descriptor: the bytes read into
// `into` (at most n) from the file's byte `offset` on (a stream ignores the
// offset and gives its next bytes), 0 at the end, -errno when reading failed.
// The engine's readers take their bytes through the same type.
using RawRead = std::function<long(int fd, void* into, std::size_t n, unsigned long long offset)>;

// pread(2), retried when a signal interrupts it: the raw read of a regular file.
long readat(int fd, void* into, std::size_t n, unsigned long long offset);
// read(2), retried when a signal interrupts it; `offset` is not used: the
// raw read of a stream.
long readon(int fd, void* into, std::size_t n, unsigned long long offset);
// read(2) on a stream once poll(2) finds its bytes, its end or its error, or
// finds `wake` readable first, whichever comes first; retried when a signal
// interrupts either.  Outcomes as readon, and -ECANCELED when `wake` is
// readable (it is never read here: whoever made it readable drains it), at
// once when it already is.  A negative `wake` waits on `fd` alone, as readon.
long readwaking(int fd, void* into, std::size_t n, int wake);
// The raw read of a stream that `wake` stops: readwaking on `wake`.
RawRead wakingread(int wake);

}  // namespace input
