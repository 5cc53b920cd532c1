// The records of an input as a count and an order-independent checksum:
// the same records in any order give the same pair, and one record lost,
// duplicated or changed changes it (the checksum but for a chance of
// about 2^-64).  It never changes the check: it reads the text and
// compares nothing.  Where it is taken:
//   - in the check's own reads (Checker::sumwith): a stream and compressed
//     data, whose text comes once, front to back, from one source; the
//     text the check takes is fed to a RecordSum as it is decoded, and
//     what the check leaves unread (after it stops at a fault, or at a
//     0x1A) is read on to the end for the sum alone, so the text is
//     decoded once;
//   - by a pass of its own (sumfd(), below) for a plain regular file: the
//     check reads it at offsets in parts on several threads, re-reads what
//     changed under a continue, and leaves the rest unread after a fault,
//     so no one read of it covers every byte once; and for input that is
//     only summed (--checksum-only, the inputs of a comparison).
//
// A record's bytes, which each record's hash covers:
//   - by the own rules (a record is a line): the line's bytes up to its
//     line feed, without the line feed and without one carriage return
//     right before it, so that LF and CRLF line ends sum alike.  Every
//     line is a record, an empty one too; the text after the last line
//     feed is one when it holds anything but one carriage return.  A
//     carriage return alone ends no line (a file of such lines is one
//     record, as a sort by lines reads it too);
//   - by the standard rules of CSV (Rules::Standard): a record runs to the
//     first line feed outside quotes (StandardStepper), its bytes all of
//     its text over all its lines, the line ends inside quotes as they
//     stand, without its last line feed and one carriage return right
//     before it.  A blank line outside quotes (nothing, or one carriage
//     return) is no record, as the check reads it.  A record left open
//     by a quote at the end of the input is one, to that end;
//   - with a header, the first record (the header line, or the standard
//     rules' first record) is neither counted nor summed;
//   - a UTF-8 byte-order mark (EF BB BF) at the very start of the text is
//     no part of the first record, as the check passes over it;
//   - every other byte is the record's as it stands: blanks, quotes, zero
//     bytes and 0x1A too.  The text is read to its very end, past a 0x1A
//     at which the check stops reading: a sort carries such bytes along.
// The hash of a record is XXH3 (64 bits, seed 0) of its bytes; the
// checksum is the sum of those hashes modulo 2^64.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cutpoints.h"
#include "stepper.h"
#define XXH_INLINE_ALL  // the hash compiled in: see engine/CMakeLists.txt
#include "xxhash.h"

namespace engine {

// A count of records and the sum of their hashes: tallies of any parts of
// an input, added, give the tally of the whole, whatever the parts.
struct Tally {
  long long records = 0;
  std::uint64_t sum = 0;
  Tally& operator+=(const Tally& t) {
    records += t.records;
    sum += t.sum;
    return *this;
  }
  friend bool operator==(const Tally&, const Tally&) = default;
};

// The checksum as it is printed: 16 lower-case hexadecimal digits.
std::string hexsum(std::uint64_t sum);

// How records are told apart, and whether the first is a header.
struct SumRules {
  Rules rules = Rules::Own;
  char delimiter = ',';
  char escape = '\0';  // standard rules only: the escape byte inside quotes
  bool header = false;
};

// Counts and sums the records of a text fed to it in pieces of any size,
// cut anywhere: the tally is the same however the text is cut.  A record
// longer than any piece is hashed as it streams by, never kept whole.
class RecordSum {
 public:
  // `start`: the text fed begins the input (a byte-order mark there is
  // passed over, and a header is its first record); false for a part that
  // starts at a line start further on (by the own rules only).
  explicit RecordSum(const SumRules& rules, bool start = true);
  ~RecordSum();
  RecordSum(const RecordSum&) = delete;
  RecordSum& operator=(const RecordSum&) = delete;

  void feed(const char* p, std::size_t n);
  // The end of the text: a last record with no line feed is taken.
  // Returns the tally; feed() is not called after it.
  Tally finish();
  // The tally of the records ended so far.
  const Tally& tally() const { return tally_; }

 private:
  void text(const char* p, std::size_t n);      // text past any byte-order mark
  void record(const char* p, std::size_t n);    // a whole record, its line feed included
  void more(const char* p, std::size_t n);      // bytes of a record that goes on past them
  void hash(const char* p, std::size_t n);      // bytes of the record under way, all of them text
  void end(const char* p, std::size_t n);       // its last bytes, its line feed included
  void add(std::uint64_t hash, std::size_t n);  // a record of n bytes ended

  const SumRules rules_;
  Tally tally_;
  bool header_;       // the next record is the header
  int bom_;           // bytes of a byte-order mark still to match at the start, or -1
  bool open_ = false;  // a record goes on from the piece before
  bool heldcr_ = false;  // its last byte so far, a carriage return, not yet hashed
  std::size_t hashed_ = 0;   // its bytes hashed so far
  StandardStepper step_;
  XXH3_state_t* state_;
};

// What summing an input came to.
struct SumResult {
  Tally tally;
  bool complete = false;  // read to the end of its text; false after a read error or a cancel
  std::string error;      // why not complete, in words
};

// Sums the text behind the open descriptor `fd` (never closed here; a
// regular file is read at offsets, so that a check may read it at the same
// time): plain text, or gzip, zstd, xz or bzip2 data as its first bytes
// tell (input::open).  A plain regular file of at least two parts' worth
// of bytes (`partbytes` a part at least), read by the own rules, is cut at
// line starts into up to `parts` parts (0: one per usable processor), each
// summed on a thread of its own, the tallies added.  A file now shorter than its size at the
// start, a raw read that fails, and compressed data that is corrupt or cut
// short answer complete = false with the reason; so does a stop asked for
// through `stop` (when not null, looked at between blocks).
SumResult sumfd(int fd, const SumRules& rules, int parts = 0, const std::atomic<bool>* stop = nullptr,
                unsigned long long partbytes = Split::kDefaultPart);

// The same for the file at `path` ("-" for standard input), opened here:
// one that cannot be opened answers complete = false with the reason.
SumResult sumpath(const std::string& path, const SumRules& rules, int parts = 0);

}  // namespace engine
