// The two ways the engine can read and cut records, for tests, fuzzing and
// benchmarks.  seqcheck() is seqcheckpath(Path::Fast, ...).
#pragma once

namespace engine {

enum class Path {
  Fast,   // block reads, keys cut straight from the block
  Plain,  // byte-wise reads into a line buffer, delspace and splitcsv
};

// seqcheck() over one of two independent check states, one per path.
int seqcheckpath(Path path, const char* filename, int mode, int nkeys, const int keyptr[],
                 const int attr[], const int order[], long long* records, int* position);

}  // namespace engine
