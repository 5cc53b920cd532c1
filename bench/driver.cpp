// Runs one check over a file and says how long it took.
//
//   driver [--plain] FILE [KEY...]      KEY = FIELD:C|N:A|D, e.g. 1:C:A 3:N:D
//
// FIELD is 1-based; C is CHARACTER, N NUMERIC; A ascending, D descending.
// --plain takes the byte-wise reader with delspace and splitcsv instead of
// the fast path.  Prints the result code, the records read, the position,
// the seconds (wall clock, and CPU time of the process, which a busy machine
// disturbs less) and the throughput over the file's size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "checker.h"

namespace {

bool parsekey(const char* s, int& ptr, int& attr, int& order) {
  char* end = nullptr;
  const long field = std::strtol(s, &end, 10);
  if (end == s || field < 1 || field > SEQ_MAX_FIELDS || end[0] != ':' || end[2] != ':' || end[4] != '\0')
    return false;
  ptr = static_cast<int>(field - 1);
  const char a = end[1], o = end[3];
  if ((a != 'C' && a != 'N') || (o != 'A' && o != 'D')) return false;
  attr = a == 'N' ? 1 : 0;
  order = o == 'A' ? 1 : -1;
  return true;
}

double cputime() {
  timespec ts {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int usage() {
  std::fprintf(stderr, "usage: driver [--plain] FILE [FIELD:C|N:A|D ...]  (at most %d keys)\n", SEQ_MAX_KEYS);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  engine::Path path = engine::Path::Fast;
  if (arg < argc && std::strcmp(argv[arg], "--plain") == 0) {
    path = engine::Path::Plain;
    ++arg;
  }
  if (arg >= argc) return usage();
  const char* file = argv[arg++];
  int ptr[SEQ_MAX_KEYS], attr[SEQ_MAX_KEYS], order[SEQ_MAX_KEYS];
  int nkeys = 0;
  for (; arg < argc; ++arg, ++nkeys)
    if (nkeys == SEQ_MAX_KEYS || !parsekey(argv[arg], ptr[nkeys], attr[nkeys], order[nkeys])) return usage();

  struct stat st {};
  const double bytes = ::stat(file, &st) == 0 ? static_cast<double>(st.st_size) : 0.0;

  engine::Checker checker(path);
  const double c0 = cputime();
  const auto t0 = std::chrono::steady_clock::now();
  const SeqResult r = checker.run(file, SEQ_START, nkeys, ptr, attr, order);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cputime() - c0;

  std::printf("result=%d records=%lld position=%d seconds=%.4f cpu=%.4f MB/s=%.1f\n", r.code, r.records,
              r.position, secs, cpu, secs > 0 ? bytes / secs / 1e6 : 0.0);
  return r.code == SEQ_COMPLETED ? 0 : 1;
}
