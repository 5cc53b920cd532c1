#include "disk.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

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
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return false;
  const unsigned long long start = from / static_cast<unsigned long long>(page) * static_cast<unsigned long long>(page);
  const std::size_t length = static_cast<std::size_t>(to - start);
  // Mapping reads nothing; mincore only looks at the cache.  Asked a
  // window at a time, so that the vector of a huge file stays small.
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (map == MAP_FAILED) return false;
  constexpr std::size_t kWindow = 64 * 1024 * 1024;
  std::vector<unsigned char> resident(kWindow / static_cast<std::size_t>(page));
  bool all = true;
  for (std::size_t at = 0; at < length && all; at += kWindow) {
    const std::size_t n = std::min(kWindow, length - at);
    if (::mincore(static_cast<char*>(map) + at, n, resident.data()) != 0) {
      all = false;
      break;
    }
    const std::size_t pages = (n + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page);
    for (std::size_t i = 0; i < pages; ++i)
      if ((resident[i] & 1) == 0) {
        all = false;
        break;
      }
  }
  ::munmap(map, length);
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
