// Compressed fixtures, written by each format's own command-line tool.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "source.h"
#include "tempfiles.h"

namespace testing_support {

// `text` compressed by the format's own command-line tool, from a file, so
// that gzip writes the file's name into its header.  Made once per text and
// level.  `level` 1 to 9 is the tool's -1 to -9 in place of its default (0):
// for megabytes of text that a test needs only decoded, as xz takes seconds
// per megabyte at its default and a tenth of that at -1.
inline std::string compressed(input::Kind kind, const std::string& text, int level = 0) {
  using input::Kind;
  static std::map<std::tuple<Kind, int, std::string>, std::string> made;
  const auto key = std::make_tuple(kind, level, text);
  if (const auto it = made.find(key); it != made.end()) return it->second;
  static const std::map<Kind, std::string> tools = {
      {Kind::Gzip, "gzip -c"}, {Kind::Zstd, "zstd -q -c"}, {Kind::Xz, "xz -c"}, {Kind::Bzip2, "bzip2 -c"}};
  const std::string tool = tools.at(kind) + (level > 0 ? " -" + std::to_string(level) : "");
  const std::string in = writefile("plain.csv", text), out = tempdir() + "/packed";
  if (std::system((tool + " '" + in + "' > '" + out + "'").c_str()) != 0) std::abort();
  std::FILE* f = std::fopen(out.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return made[key] = bytes;
}

}  // namespace testing_support
