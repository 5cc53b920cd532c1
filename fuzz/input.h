// What the fuzz targets share: taking values off the front of the input, a
// key table and the reading options made from input bytes, the calls of one
// whole check, and an in-memory file that the engine opens by its path.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "description.h"
#include "seqcheck.h"

namespace fuzz {

// A broken invariant: say which, and abort so that the fuzzer keeps the input.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Reads values off the front of the input; zeros once it has run out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint8_t byte() { return p_ != end_ ? *p_++ : 0; }
  const std::uint8_t* rest() const { return p_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// A key table as seqcheck()'s callers hold it, with arrays of exactly the
// entries it has, so that any read past them is an overrun the sanitizer
// sees; description() is the same table as a check's Description.
//   byte 1:     nkeys: low four bits 0..SEQ_MAX_KEYS as they are; above, out of range
//   3 bytes for each entry (nkeys of them, at most SEQ_MAX_KEYS):
//     keyptr:   low seven bits 0..SEQ_MAX_FIELDS-1 as they are; above, out of range
//     attr:     below 0xF0 its low bit (0 CHARACTER, 1 NUMERIC); else out of range
//     order:    below 0xF0 its low bit (0 ascending, 1 descending); else out of range
struct KeyTable {
  int nkeys = 0;
  std::unique_ptr<int[]> keyptr, attr, order;
  bool valid = true;  // nkeys 0..SEQ_MAX_KEYS and every key's field below SEQ_MAX_FIELDS
  int need = 0;       // fields a record must have: max(nkeys, highest key field + 1)

  explicit KeyTable(Input& in) {
    static constexpr int badcount[] = {-1, 11, INT_MIN, INT_MAX, 1000};
    static constexpr int badfield[] = {-1, 100, 101, INT_MIN, INT_MAX, -100, 1000};
    const int n = in.byte() & 15;
    static_assert(SEQ_MAX_KEYS + 1 + std::size(badcount) == 16 && SEQ_MAX_FIELDS + std::size(badfield) <= 128);
    nkeys = n <= SEQ_MAX_KEYS ? n : badcount[n - SEQ_MAX_KEYS - 1];
    valid = nkeys >= 0 && nkeys <= SEQ_MAX_KEYS;
    const int entries = std::clamp(nkeys, 0, SEQ_MAX_KEYS);
    keyptr = std::make_unique<int[]>(entries);
    attr = std::make_unique<int[]>(entries);
    order = std::make_unique<int[]>(entries);
    need = std::max(nkeys, 0);
    for (int k = 0; k < entries; ++k) {
      const int f = in.byte() & 127;
      keyptr[k] = f < SEQ_MAX_FIELDS ? f : badfield[(f - SEQ_MAX_FIELDS) % std::size(badfield)];
      static constexpr int badattr[] = {-1, 2, 255, INT_MIN, INT_MAX};
      static constexpr int badorder[] = {0, 2, -2, INT_MIN, INT_MAX};
      const std::uint8_t a = in.byte(), o = in.byte();
      attr[k] = a < 0xF0 ? a & 1 : badattr[a % std::size(badattr)];
      order[k] = o < 0xF0 ? ((o & 1) != 0 ? -1 : 1) : badorder[o % std::size(badorder)];
      if (a >= 0xF0 || o >= 0xF0) valid = false;
      if (keyptr[k] < 0 || keyptr[k] >= SEQ_MAX_FIELDS) valid = false;
      else need = std::max(need, keyptr[k] + 1);
    }
  }

  engine::Description description() const { return engine::keytable(nkeys, keyptr.get(), attr.get(), order.get()); }
};

// How the file is read, from one byte:
//   low three bits: the delimiter, kDelimiters[bits]: 0 the comma, then the
//                   tab, others that stand in key text too, and last the
//                   double quote, which the check refuses
//   bit 3: a header line; bit 4: unique keys; bits 5-6: the number format;
//   bit 7: the standard rules of CSV in place of the check's own
struct Reading {
  static constexpr char kDelimiters[8] = {',', '\t', ';', '|', '1', 'k', '\xFF', '"'};
  static constexpr engine::NumberFormat kFormats[4] = {engine::kPointDecimal, engine::kCommaDecimal, {'.', ','},
                                                       {',', '\''}};
  char delimiter = SEQ_DELIMITER;
  bool header = false, unique = false;
  engine::NumberFormat numbers;
  engine::Rules rules = engine::Rules::Own;

  // Bits 0-2 the delimiter, 3 the header, 4 unique keys, 5-6 the number
  // format, 7 the rules.
  explicit Reading(Input& in) {
    const std::uint8_t b = in.byte();
    delimiter = kDelimiters[b & 7];
    header = (b & 8) != 0;
    unique = (b & 16) != 0;
    numbers = kFormats[(b >> 5) & 3];
    rules = (b & 128) != 0 ? engine::Rules::Standard : engine::Rules::Own;
  }
  bool valid() const { return engine::usabledelimiter(delimiter); }
  engine::Description describe(const KeyTable& keys) const {
    engine::Description d = keys.description();
    d.delimiter = delimiter;
    d.header = header;
    d.unique = unique;
    d.numbers = numbers;
    d.rules = rules;
    return d;
  }
};

// A file in memory (memfd) that the engine opens as /proc/self/fd/N: a
// regular file, with no disk behind it.
class MemFile {
 public:
  MemFile() {
    fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    require(fd_ >= 0, "memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void set(const std::uint8_t* data, std::size_t size) {
    require(::ftruncate(fd_, 0) == 0, "ftruncate");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      require(got > 0, "pwrite");
      done += static_cast<std::size_t>(got);
    }
  }
  const char* path() const { return path_.c_str(); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Records in `data` under the reading rules, counted the simplest way: a
// UTF-8 byte-order mark at the very start is no text, carriage returns are
// dropped, the first 0x1A ends the input, a record is a line of any length
// that ends after its line feed, and a last line without one is a record
// unless it is empty.
inline long long countrecords(const std::uint8_t* data, std::size_t size) {
  long long records = 0;
  bool open = false;  // an unfinished line has bytes
  const bool mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  for (std::size_t i = mark ? 3 : 0; i < size && data[i] != 0x1A; ++i) {
    if (data[i] == '\r') continue;
    open = data[i] != '\n';
    if (data[i] == '\n') ++records;
  }
  return records + (open ? 1 : 0);
}

}  // namespace fuzz
