// How bytes are taken from a descriptor, the lowest layer of the input:
// the one type of raw read that the sources, the decoders and the engine's
// readers share, and the system's two.  The standard library and POSIX only.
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

}  // namespace input
