// Fixture files for tests: written under a fresh directory, removed at exit.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace testing_support {

inline const std::string& tempdir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/quernlow-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    std::string d = made;
    static std::string cleanup = d;
    std::atexit([] { std::system(("rm -rf '" + cleanup + "'").c_str()); });
    return d;
  }();
  return dir;
}

// Writes `bytes` to a new file named `name` in the temp directory; returns its path.
inline std::string writefile(const std::string& name, std::string_view bytes) {
  const std::string path = tempdir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// A read function (input::RawRead, Checker::setread) that gives the bytes
// of `bytes` as pread(2) gives a file's: at most n from `offset` on, 0 past
// the end.  For a test that reads a file a byte or a few at a time, which
// would otherwise cost a system call each; `bytes` must outlive it.
inline auto memoryread(const std::string& bytes) {
  return [&bytes](int, void* into, std::size_t n, unsigned long long offset) -> long {
    if (offset >= bytes.size()) return 0;
    const std::size_t k = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, bytes.data() + offset, k);
    return static_cast<long>(k);
  };
}

// A file in memory (memfd), for a test that checks many small texts one
// after another: the check opens it as /proc/self/fd/N, a regular file like
// any other, and each set() replaces its bytes with no disk behind them (a
// file rewritten in place on disk makes each rewrite wait for the last).
class MemFile {
 public:
  MemFile() : fd_(::memfd_create("quernlow-test", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  // Makes `bytes` the whole file; returns its path.
  const std::string& set(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (put <= 0) std::abort();
      done += static_cast<std::size_t>(put);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace testing_support
