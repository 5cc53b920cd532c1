// Times the input library's decoders alone: reads FILE (or standard input
// for "-") through input::open to its end and counts its lines, as a check's
// reader would take its bytes, then prints the bytes, the lines, the seconds
// and the text's MB/s on standard error.
//
//   inflate [--no-lines] FILE|-              decode in the reader's own reads, as the check does
//   inflate --zlib FILE                      gzip through zlib's inflate, for comparison
//   inflate --threads N [--chunk BYTES] FILE  one gzip member decoded on N threads in chunks
//                                            of BYTES compressed bytes (2 MiB), whatever
//                                            the cores; 0 threads: the one-thread decoder
//
// Exits 2 with the reason when reading or decoding fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#if BENCH_ZLIB
#include <zlib.h>
#endif

#include "decoder.h"
#include "source.h"

namespace {

struct Tally {
  unsigned long long bytes = 0, lines = 0;
  void add(const char* p, std::size_t n, bool countlines) {
    bytes += n;
    if (!countlines) return;
    for (const char* end = p + n; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
      ++lines;
  }
};

#if BENCH_ZLIB
// gzip members one after another through zlib; false on any failure.
bool zlibread(int fd, Tally& t, bool countlines) {
  std::vector<unsigned char> in(128 * 1024);
  std::vector<char> out(256 * 1024);
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
  bool ended = false;
  for (;;) {
    if (z.avail_in == 0) {
      const ssize_t got = ::read(fd, in.data(), in.size());
      if (got < 0) return false;
      if (got == 0) return ended;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    if (ended) {
      inflateReset(&z);
      ended = false;
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_NO_FLUSH);
    t.add(out.data(), out.size() - z.avail_out, countlines);
    if (r == Z_STREAM_END) ended = true;
    else if (r != Z_OK && r != Z_BUF_ERROR) return false;
  }
}
#else
bool zlibread(int, Tally&, bool) { return false; }  // built without zlib
#endif

}  // namespace

int main(int argc, char** argv) {
  bool countlines = true, zlib = false;
  int threads = -1;
  unsigned long long chunk = 2u << 20;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string opt = argv[i];
    if (opt == "--no-lines") countlines = false;
    else if (opt == "--zlib") zlib = true;
    else if (opt == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (opt == "--chunk" && i + 1 < argc) chunk = std::strtoull(argv[++i], nullptr, 10);
    else break;
  }
  if (i + 1 != argc) {
    std::fprintf(stderr, "usage: inflate [--no-lines] [--zlib | --threads N [--chunk BYTES]] FILE|-\n");
    return 2;
  }
  const std::string path = argv[i];
  const int fd = path == "-" ? 0 : input::openpath(path.c_str());
  if (fd < 0) {
    std::fprintf(stderr, "inflate: %s: %s\n", path.c_str(), std::strerror(-fd));
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  Tally t;
  std::string kind = "gzip (zlib)";
  if (zlib) {
    if (!zlibread(fd, t, countlines)) {
      std::fprintf(stderr, "inflate: %s: zlib failed\n", path.c_str());
      return 2;
    }
  } else if (threads >= 0) {
    struct stat st {};
    ::fstat(fd, &st);
    const input::RawRead read = input::readat;
    auto raw = std::make_unique<input::RawInput>(fd, read, read, std::string_view());
    const auto dec = threads == 0 ? input::gzipdecoder(std::move(raw))
                                  : input::gzipparallel(std::move(raw), static_cast<unsigned long long>(st.st_size),
                                                        threads, static_cast<std::size_t>(chunk));
    kind = "gzip on " + std::to_string(threads) + " threads";
    std::vector<char> buf(256 * 1024);
    long got;
    while ((got = dec->decode(buf.data(), buf.size())) > 0) t.add(buf.data(), static_cast<std::size_t>(got), countlines);
    if (got < 0) {
      std::fprintf(stderr, "inflate: %s: %s\n", path.c_str(), dec->reason().c_str());
      return 2;
    }
  } else {
    const auto src = input::open(fd);
    kind = input::kindname(src->kind());
    std::vector<char> buf(256 * 1024);
    long got;
    while ((got = src->read(buf.data(), buf.size())) > 0) t.add(buf.data(), static_cast<std::size_t>(got), countlines);
    if (got < 0) {
      std::fprintf(stderr, "inflate: %s: %s\n", path.c_str(), src->reason().c_str());
      return 2;
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%s: %llu bytes, %llu lines, %.3f s, %.0f MB/s\n", kind.c_str(), t.bytes, t.lines, s,
               static_cast<double>(t.bytes) / s / 1e6);
  return 0;
}
