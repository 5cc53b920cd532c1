// Fixture files for tests: written under a fresh directory, removed at exit.
#pragma once

#include <cstdio>
#include <cstdlib>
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

}  // namespace testing_support
