#include "disk.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace engine {

namespace {

// The first byte of the file `path`, or 0 when it cannot be read.
char firstbyte(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char c = 0;
  if (::read(fd, &c, 1) != 1) c = 0;
  ::close(fd);
  return c;
}

}  // namespace

int usablecpus() {
  // Sets of up to 1024 processors in one call; a bigger machine doubles it.
  for (int n = 1024; n <= 1 << 16; n *= 2) {
    cpu_set_t* set = CPU_ALLOC(n);
    if (set == nullptr) return 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(n);
    const int got = ::sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return count > 0 ? count : 1;
    if (errno != EINVAL) return 1;
  }
  return 1;
}

bool rotational(dev_t dev, const std::string& sys) {
  // /sys/dev/block/MAJ:MIN links to the device's folder; a partition's
  // folder stands inside its disk's, so ".." past the link is the disk.
  const std::string device =
      sys + "/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
    const char c = firstbyte(device + queue);
    if (c != 0) return c == '1';
  }
  return false;
}

bool incache(int fd, unsigned long long from, unsigned long long to) {
  if (from >= to) return true;
  const long pagesize = ::sysconf(_SC_PAGESIZE);
  if (pagesize < 4096) return false;
  const auto page = static_cast<unsigned long long>(pagesize);
  const unsigned long long start = from / page * page;
  const unsigned long long span = to - start;
  // Asking for every page of a file of gigabytes costs some 20 ms a GiB;
  // kSamples windows spread evenly cost next to nothing and tell a file
  // read or written lately from one that is not.
  constexpr unsigned long long kWindow = 64 * 1024;
  constexpr unsigned long long kSamples = 64;
  const unsigned long long window = std::min(std::max(kWindow / page * page, page), span);
  const unsigned long long windows = std::min(kSamples, (span + window - 1) / window);
  // Mapping reads nothing, and mincore only looks at the cache.
  void* map = ::mmap(nullptr, static_cast<std::size_t>(span), PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (map == MAP_FAILED) return false;
  bool all = true;
  for (unsigned long long i = 0; i < windows && all; ++i) {
    // Spread evenly, the last ending at `to`; next to each other when the
    // windows cover the whole span.
    const unsigned long long at =
        (i + 1 == windows ? span - window : (span - window) / std::max(windows - 1, 1ull) * i) / page * page;
    const unsigned long long n = std::min(window + page, span - at);  // at was rounded down by under a page
    unsigned char resident[kWindow / 4096 + 2];
    if (::mincore(static_cast<char*>(map) + at, static_cast<std::size_t>(n), resident) != 0) {
      all = false;
      break;
    }
    for (unsigned long long p = 0; p < (n + page - 1) / page; ++p) all = all && (resident[p] & 1) != 0;
  }
  ::munmap(map, static_cast<std::size_t>(span));
  return all;
}

void sequential(int fd, unsigned long long from, unsigned long long to) {
  // Length 0 means to the end of the file.
  const unsigned long long length = to == ~0ull || to <= from ? 0 : to - from;
  ::posix_fadvise(fd, static_cast<off_t>(from), static_cast<off_t>(length), POSIX_FADV_SEQUENTIAL);
}

bool onestream(int fd, unsigned long long from, unsigned long long to) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return rotational(st.st_dev) && !incache(fd, from, to);
}

}  // namespace engine
