// The least that a check by one key on the first field could cost on this
// machine: reads FILE as quernlow-check does (in 256 KiB blocks, one part a
// processor that the program may use, each part on a thread of its own),
// marks each block's line ends in a bit map, and compares the first 16
// bytes of each line's first field with those of the line before.  Nothing
// else: no quotes, blanks, carriage returns, zero bytes or longer keys, no
// record numbers, no fault texts, no second key; the answer is a count of
// lines whose 16 bytes came before the line before's, and is wrong for any
// file where those matter.  bench/floor times it beside wc -l and the check.
//
//   floor FILE
#include <fcntl.h>
#include <immintrin.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

// The lines of fd's bytes [from, to) after the first line end past `from`
// (unless `from` is 0) up to the last line end before `to`, each against
// the one before; returns the count of lines below theirs.  The line across
// each cut is passed over.
[[gnu::target("avx2,bmi,popcnt")]] long long checkpart(int fd, long long from, long long to) {
  std::vector<char> storage(2 * kBlock + 256);
  char* buf = storage.data();
  std::vector<std::uint64_t> lf(2 * kBlock / 64 + 4);
  const __m256i nl = _mm256_set1_epi8('\n'), comma = _mm256_set1_epi8(',');
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  alignas(16) char prev[16] = {};
  bool first = true;
  long long below = 0;
  std::size_t carry = 0;
  bool skipfirst = from != 0;
  for (long long at = from; at < to;) {
    const ssize_t got = pread(fd, buf + carry, static_cast<std::size_t>(std::min<long long>(kBlock, to - at)), at);
    if (got <= 0) break;
    at += got;
    const std::size_t end = carry + static_cast<std::size_t>(got);
    const std::size_t words = (end + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + 64 * w));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + 64 * w + 32));
      lf[w] = std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, nl)))} |
              std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, nl)))} << 32;
    }
    if (end % 64 != 0) lf[words - 1] &= (std::uint64_t{1} << (end % 64)) - 1;
    std::size_t pos = 0;
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = lf[w]; bits != 0; bits &= bits - 1) {
        const std::size_t lineend = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
        const char* line = buf + pos;
        pos = lineend + 1;
        if (skipfirst) {
          skipfirst = false;
          continue;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
        const int n = std::min(16, std::countr_zero(static_cast<std::uint32_t>(
                                       _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, comma)))));
        const __m128i key = _mm_and_si128(_mm256_castsi256_si128(v), _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)), index));
        const __m128i before = _mm_load_si128(reinterpret_cast<const __m128i*>(prev));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, key))) & 0xFFFF;
        const int d = std::countr_zero(differ | 0x10000);
        alignas(16) char cur[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(cur), key);
        below += !first && d < 16 && static_cast<unsigned char>(prev[d]) > static_cast<unsigned char>(cur[d]);
        std::memcpy(prev, cur, 16);
        first = false;
      }
    }
    carry = end - pos;
    std::memmove(buf, buf + pos, carry);
  }
  return below;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  cpu_set_t cpus;
  const int parts = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::max(1, CPU_COUNT(&cpus)) : 1;
  const long long size = st.st_size;
  std::vector<long long> below(static_cast<std::size_t>(parts));
  std::vector<std::thread> threads;
  for (int p = 1; p < parts; ++p)
    threads.emplace_back([&, p] { below[p] = checkpart(fd, size * p / parts, size * (p + 1) / parts); });
  below[0] = checkpart(fd, 0, size / parts);
  for (std::thread& t : threads) t.join();
  long long total = 0;
  for (const long long b : below) total += b;
  std::printf("%lld lines below the line before (by their first 16 bytes of field 1)\n", total);
  return 0;
}
