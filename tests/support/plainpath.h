// The plain path: the reference that the tests and the fuzz targets hold
// the fast path to.  It reads a byte at a time into a line buffer, drops the
// blanks with delspace and cuts the fields with splitcsv (splitfields, for
// another delimiter), and compares record by record: the reading rules
// spelt out as plainly as they can be, with none of the fast path's
// speed.  A Checker given plainpath::pass() checks by it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "pass.h"
#include "reader.h"
#include "record.h"

namespace plainpath {

// The plain reader: byte by byte into a line buffer that grows to hold the
// longest line, the reading rules (reader.h) spelt out one byte at a time.
// It is the reference that the fast reader is tested against.
class ByteReader {
 public:
  // Starts reading `fd` through `read`, which must outlive the reading, at
  // the file's byte `from`, which must start a line; the errors and `size`
  // as for engine::BlockReader::attach.
  void attach(int fd, const input::RawRead& read, unsigned long long size, unsigned long long from = 0);
  void attach(int fd, const input::RawRead&& read, unsigned long long size,
              unsigned long long from = 0) = delete;  // a temporary would not
  // Reads the next record, whole, into `line`: line.size() is its length,
  // line.c_str() the record zero-terminated.  Record, End or Error, never Part.
  engine::Read next(std::string& line);
  // The same by the standard rules (engine::StandardStepper) with
  // `delimiter` and `escape` (0: none): a record ends at a line feed outside quotes, and every
  // byte of it is kept, carriage returns too (splitstandard() drops the one
  // before its end).  line() is then the line on which the record starts,
  // and openquote() tells that the input ended inside its quotes.  A blank
  // line comes as a record of its own ("\n", "\r\n", or "\r" at the end),
  // which the plain pass passes over.
  engine::Read nextstandard(std::string& line, char delimiter, char escape = '\0');
  long long line() const { return line_; }
  bool openquote() const { return open_; }
  // Counts lines from the first again, for a new check.
  void firstline() { lines_ = 0; }
  // The file offset up to which the file has been read.
  unsigned long long consumed() const { return consumed_; }
  // The file offset of the first byte not yet handed out.
  unsigned long long offset() const { return consumed_ - (have_ - pos_); }
  // Why the last Error came: a system error number, or engine::kShorter.
  int error() const { return error_; }
  // As BlockReader's.
  bool atmark() const { return mark_; }
  std::string_view aftermark() const {
    return {reinterpret_cast<const char*>(buf_) + pos_, mark_ ? have_ - pos_ : 0};
  }

 private:
  int getbyte();  // next raw byte, -1 at end, -2 on error
  int textbyte();  // next byte of the text: -1 at its end (the file's, or a 0x1A), -2 on error
  int fd_ = -1;
  const input::RawRead* read_ = nullptr;
  unsigned long long size_ = 0;  // the file's size when the check started; 0: unknown
  int error_ = 0;
  unsigned char buf_[4096];
  std::size_t pos_ = 0, have_ = 0;
  bool final_ = false;
  bool mark_ = false;
  unsigned long long consumed_ = 0;
  long long lines_ = 0;  // line feeds read (standard rules)
  long long line_ = 0;   // the line on which the last record started
  bool open_ = false;
};

// The fields of `record` (as nextstandard() gives it) by the standard rules
// with `delimiter` and `escape` (0: none), each whole, into `fields`: at
// most `maxfields`, the rest of the record ignored.  A carriage return
// outside quotes right before the record's line feed or its end is dropped.
// Returns the number of fields.
int splitstandard(std::string_view record, char delimiter, std::vector<std::string>& fields,
                  int maxfields = SEQ_MAX_FIELDS, char escape = '\0');

// `line` (a whole record with no carriage return, zero-terminated, changed
// in place) through delspace and splitfields into `fields`, then the key
// values copied out, with no shape (every NUMERIC key unshaped) and no
// number read: two numbers are compared by engine::comparenumbers() alone.
// Same contract as engine::cutkeys.
int cutkeysplain(char* line, char fields[][SEQ_FIELD_SIZE], const engine::KeyPlan& plan, engine::KeySet& out);

// The keys of a record split by splitstandard() into `fields`, each whole,
// into `out` (a key longer than its slot spilled), every NUMERIC key with
// no shape and no number read, as cutkeysplain() leaves it; `n` is its
// number of fields.
// Same contract as engine::cutkeys, by the standard rules.
int cutkeyswhole(const std::vector<std::string>& fields, int n, const engine::KeyPlan& plan, engine::KeySet& out);

// The plain path as a Pass for a Checker.
std::unique_ptr<engine::Pass> pass();

}  // namespace plainpath

namespace testing_support {

// The two ways a test checks: the product's fast path, or the plain one.
enum class Path { Fast, Plain };

// A Checker on `path`: the fast path with `block`, `simd` and `split`, or the
// plain path (which uses none of them).
class Checker : public engine::Checker {
 public:
  explicit Checker(Path path = Path::Fast, std::size_t block = engine::Checker::kDefaultBlock,
                   engine::Simd simd = engine::bestsimd(), engine::Split split = {})
      : engine::Checker(block, simd, std::move(split), path == Path::Plain ? plainpath::pass() : nullptr) {}
};

}  // namespace testing_support
