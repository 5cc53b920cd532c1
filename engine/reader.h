// Reading an input file as records.
//
// Reading rules, the same on every platform:
//   - every carriage return (0x0D) is dropped wherever it stands (the fast
//     reader leaves that to whoever reads its records' text, as with blanks);
//   - a record is one whole line, of any length: it ends after a line feed
//     (0x0A), which belongs to it;
//   - the first 0x1A ends the input for good: it and all after it are never
//     read as records (the bytes read with it are kept, for a look);
//   - a UTF-8 byte-order mark (EF BB BF) at the very start of a file is no
//     text: a reader attached at its byte 3 (Checker) never sees it;
//   - the last line needs no line feed; every line, an empty one too, is a
//     record, so record numbers are line numbers; but a last line of
//     nothing but carriage returns is nothing (unless the reader keeps
//     them, for the standard rules: BlockReader::keepcr).
// Zero bytes are delivered as they stand; the record's text ends at the first one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bytes16.h"
#include "marklines.h"
#include "simd.h"
#include "source.h"
#include "stepper.h"

namespace engine {

// Bytes after the end of every record or part that BlockReader hands out
// which may be read (their values are arbitrary), so that scans can take
// whole groups.
constexpr std::size_t kRecordSlack = 128;

enum class Read {
  Record,  // a whole record, or the last part of one that came in parts
  Part,    // the first or a further part of a record that goes on: its
           // next part (Part or Record) follows; never empty, nor only
           // carriage returns (unless the reader keeps them, keepcr())
  End,     // the input is at its end: no record is unfinished
  Error,   // reading failed; a record in parts is left unfinished
};

// Opens `path` for reading if it names a regular file (links followed).
// Returns the descriptor, or -1.  Never blocks on a FIFO or device.
int openregular(const char* path);

// The size of the file behind `fd` as it reports it; 0 when unknown.
unsigned long long filesize(int fd);

// True when the file behind `fd` is now shorter than `bytes`, or cannot
// be asked: it was cut while it was being read, so its end was never
// reached.  Asked only of files that reported a size above zero when the
// check started: files that report none (those under /proc) are judged on
// what was read.
bool shrunk(int fd, unsigned long long bytes);

// What the open file behind a descriptor looks like at one moment: equal
// stamps mean no write, cut or growth came in between, so bytes read from
// it then are the bytes it holds now.
struct FileStamp {
  unsigned long long size = 0;
  long long mtime = 0, mtimens = 0, ctime = 0, ctimens = 0;
  bool known = false;  // fstat answered; an unknown stamp equals no other
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.known && b.known && a.size == b.size && a.mtime == b.mtime && a.mtimens == b.mtimens &&
           a.ctime == b.ctime && a.ctimens == b.ctimens;
  }
};
FileStamp stampof(int fd);

// Why reading failed: a system error number (errno, above zero), or
// kShorter.
constexpr int kShorter = -1;  // the file became shorter than it was at the start
// The error of a read that found the end of a file at `offset`, which was
// `size` bytes long when the check started: 0 when that is its end, or
// kShorter when it was cut under the check.
int endreason(int fd, unsigned long long size, unsigned long long offset);
// The error number of a failed raw read's answer `got` (below zero): -got
// for a system error number, EIO for anything else.
int failreason(long got);

// The reason for a read failure `error` in words: the system's message for
// an error number, "the file is shorter than at the start" for kShorter.
std::string readreason(int error);

// The readers take bytes from their file through an input::RawRead
// (source.h): the bytes read into `into` (at most n) from the file's byte
// `offset` on, 0 at the end of the file, or -errno when reading failed.
// Two readers of one check may call it at once, each at offsets of its own.
// input::readat, pread(2), is the one for a regular file.

// A file offset past every file: no limit.
constexpr unsigned long long kNoLimit = ~0ull;

// The fast reader: blocks into one buffer of its own, allocated once, so
// that its memory is the same whatever the file and its line lengths.
// Records are handed out as views into it, valid until the next call, each
// followed by at least kRecordSlack readable bytes, with their carriage
// returns still in them.  Where the lines end is marked in a bit map in the
// one pass over each block that also looks for 0x1A, so that handing out a
// record is a look at a few words of it.
//
// A line still unfinished at the end of the bytes at hand is carried to the
// front of the buffer for the next read while it is shorter than one block;
// a longer one goes out as a Part, and its bytes are not kept.  So a record
// longer than a block always comes in parts, and a shorter one may.
class BlockReader {
 public:
  static constexpr std::size_t kBlockMax = 256 * 1024;

  // `block`: bytes per read, clamped to 1..kBlockMax; `simd`: the
  // instruction set of the pass over each block, taken if the processor has it.
  explicit BlockReader(std::size_t block, Simd simd = bestsimd());
  // Starts reading `fd` through `read`, which must outlive the reading,
  // at the file's byte `from`, which must start a line.  With a `limit`,
  // the input ends at that byte, which must end a line (or the file):
  // reading stops there as at the end of the file, and atlimit() tells
  // which it was.  `size` is the file's size when the check started (0:
  // unknown).  Reading gives Error, with error() telling why, when the read
  // function fails, and at the end of the file when the file ends before
  // its limit or is now shorter than `size` or than what was read: it was
  // cut under the check.
  void attach(int fd, const input::RawRead& read, unsigned long long size, unsigned long long from = 0,
              unsigned long long limit = kNoLimit);
  void attach(int fd, const input::RawRead&& read, unsigned long long size, unsigned long long from = 0,
              unsigned long long limit = kNoLimit) = delete;  // a temporary would not
  // The next record, or the next part of one: rec[0, len).  A record in
  // parts is its Parts in order and then its Record (which may then be
  // empty, when the input ends right after a part).
  Read next(const char** rec, std::size_t* len) {
    const std::size_t take = pastlf(lfbits_.get(), cur_, end_ - cur_);
    if (take == 0) return nextslow(rec, len);
    *rec = buf_.get() + cur_;
    *len = take;
    cur_ += take;
    return Read::Record;
  }

  // The whole lines at hand, as a cursor that a record loop keeps in its
  // own variables, where its stores into key slots cannot touch them, and
  // hands back with skip().  next() gives the records that the reader's
  // next() would, while they end with a line feed at hand, then false.
  class Lines {
   public:
    bool next(const char*& rec, std::size_t& len) {
      const std::size_t take = pastlf(lf_, cur_, end_ - cur_);
      rec = buf_ + cur_;
      len = take;
      cur_ += take;
      return take != 0;
    }

   private:
    friend class BlockReader;
    Lines(const char* buf, const std::uint64_t* lf, std::size_t cur, std::size_t end)
        : buf_(buf), lf_(lf), cur_(cur), end_(end) {}
    const char* buf_;
    const std::uint64_t* lf_;
    std::size_t cur_, end_;
  };
  Lines lines() const { return {buf_.get(), lfbits_.get(), cur_, end_}; }
  // Goes on after the records that `lines` has given.
  void skip(const Lines& lines) { cur_ = lines.cur_; }

  // Keeps carriage returns wherever they stand, for the standard rules,
  // under which they may be text: a Part of nothing but carriage returns
  // goes out as any other, and so does a last line of nothing but them.
  // Off at construction.
  void keepcr(bool keep) { keepcr_ = keep; }
  // The file offset up to which the file has been read.
  unsigned long long consumed() const { return offset_; }
  // The file offset of the first byte not yet handed out.
  unsigned long long offset() const { return base_ + cur_; }
  // True when the input ended at the limit given to attach(), not at the
  // end of the file or at a 0x1A.
  bool atlimit() const { return final_ && atlimit_; }
  // Why the last Error came: a system error number, or kShorter.
  int error() const { return error_; }
  // Moves the limit to `limit`, at or past consumed(), which must end a
  // line (or the file).  A reader that stopped at its old limit goes on.
  void setlimit(unsigned long long limit);
  // True when the input ended at a 0x1A; then aftermark() holds the bytes
  // read with it that follow it, up to consumed().
  bool atmark() const { return mark_; }
  std::string_view aftermark() const {
    return mark_ ? std::string_view{buf_.get() + end_ + 1, tail_ - end_ - 1} : std::string_view{};
  }

 private:
  struct FreeAligned {
    void operator()(char* p) const;
  };

  // Offset just past the first line feed in buf[from, from + n), counted
  // from `from`, or 0 when there is none; bit i of lf[w] marks a line feed
  // at 64 w + i.  Most lines end within three words of the map, which are
  // looked at with no branch to mispredict.
  static std::size_t pastlf(const std::uint64_t* lf, std::size_t from, std::size_t n) {
    const std::size_t w = from / 64, shift = from % 64;
    const std::uint64_t first = lf[w] >> shift, second = lf[w + 1], third = lf[w + 2];
    // Which word holds it is picked by masks, not branches: it changes from
    // line to line as the lines fall across the words.
    const std::size_t infirst = static_cast<std::size_t>(std::countr_zero(first));  // 64 when none
    const std::size_t insecond = 64 - shift + static_cast<std::size_t>(std::countr_zero(second));
    const std::size_t inthird = 128 - shift + static_cast<std::size_t>(std::countr_zero(third));
    const std::size_t at = pick(first == 0, pick(second == 0, inthird, insecond), infirst);
    if (at < 192 - shift) [[likely]] return at < n ? at + 1 : 0;
    return pastlffar(lf, from, n);
  }
  static std::size_t pastlffar(const std::uint64_t* lf, std::size_t from, std::size_t n);
  // `yes` ? a : b with no branch, the condition hidden from the compiler,
  // which would otherwise branch on it.
  static std::size_t pick(bool yes, std::size_t a, std::size_t b) {
    std::size_t mask = 0 - static_cast<std::size_t>(yes);
    asm("" : "+r"(mask));
    return b ^ ((a ^ b) & mask);
  }
  // The trailing zeros of x, 64 when it is 0, with no branch on any
  // processor (where no instruction counts them, a plain count tests for
  // 0); pastlf() runs inlined in loops built for processors that have one.
  static std::size_t tz64(std::uint64_t x) {
    return static_cast<std::size_t>(std::countr_zero(x | std::uint64_t{1} << 63)) + (x == 0);
  }
  Read nextslow(const char** rec, std::size_t* len);
  Read refill();
  bool onlycr(std::size_t from, std::size_t n) const;

  const std::size_t block_;    // bytes per read; also the bound of a carried line
  const std::size_t bufsize_;  // a carried unfinished line and a block, in whole groups of 64
  // The buffer, with room for reads past the last record.
  std::unique_ptr<char[], FreeAligned> buf_;
  // Bit i of lfbits_[w] is set when buf_[64 w + i] is a line feed.  Exact
  // for the bytes in use; the bits past them may hold anything.
  std::unique_ptr<std::uint64_t[]> lfbits_;
  // The pass that marks lfbits_ (marklines.h).
  MarkLines marklines_;

  int fd_ = -1;
  const input::RawRead* read_ = nullptr;
  unsigned long long size_ = 0;    // the file's size when the check started; 0: unknown
  int error_ = 0;                  // why the last Error came
  std::size_t cur_ = 0, end_ = 0;  // unread records are buf_[cur_, end_)
  bool final_ = false;             // end of file or 0x1A seen: no further read
  bool inpart_ = false;            // the record under way has gone out in Parts so far
  bool keepcr_ = false;            // keepcr()
  bool atlimit_ = false;           // final_ came from reaching limit_
  bool mark_ = false;              // final_ came from a 0x1A at buf_[end_]
  std::size_t tail_ = 0;           // mark_: the end of the bytes read, past end_
  unsigned long long offset_ = 0;  // the file offset of the next read
  unsigned long long base_ = 0;    // the file offset of buf_[0]
  unsigned long long limit_ = kNoLimit;
};

// The quotes of p[0, 64) as a bit mask (bit i for byte i), and its
// separators: the delimiters and line feeds.
struct Marks64 {
  std::uint64_t quotes = 0, seps = 0;
};
inline Marks64 marks64(const char* p, Bytes16 delimiter) {
  const Bytes16 v0 = load16(p), v1 = load16(p + 16), v2 = load16(p + 32), v3 = load16(p + 48);
  const std::uint64_t q0 = eqmask(v0, kQuote), q1 = eqmask(v1, kQuote), q2 = eqmask(v2, kQuote), q3 = eqmask(v3, kQuote);
  const std::uint64_t e0 = eqmask16(v0, delimiter) | eqmask(v0, kLineFeed), e1 = eqmask16(v1, delimiter) | eqmask(v1, kLineFeed),
                      e2 = eqmask16(v2, delimiter) | eqmask(v2, kLineFeed), e3 = eqmask16(v3, delimiter) | eqmask(v3, kLineFeed);
  Marks64 m;
  m.quotes = q0 | q1 << 16 | q2 << 32 | q3 << 48;
  m.seps = e0 | e1 << 16 | e2 << 32 | e3 << 48;
  return m;
}

// Where the line p[0, n) (n > 0, its last byte a line feed) leaves the
// reading by the standard rules, from a field's start (`inside` false) or
// inside a quoted field (`inside` true), 64 bytes at a time: a quote
// toggles the quoting, so the bytes inside are those at which the quotes
// so far (the prefix XOR of the quote bits) are odd in number.  That is
// the stepper's reading as long as every quote that opens quotes follows
// a delimiter, a line feed, another quote (a doubled one, `""`) or the
// line's start; a quote after any other byte outside quotes is text, and
// then this answers false, for the stepper to read the line.  Else true,
// with `inside` telling whether the line's line feed stands inside quotes.
// Reads whole groups of 64: p[n, n + 64) must be readable too, as behind
// every record of BlockReader.
inline bool quotewalk(const char* p, std::size_t n, char delimiter, bool& inside) {
  const Bytes16 d = broadcast16(delimiter);
  std::uint64_t within = inside ? ~std::uint64_t{0} : 0;  // every bit: inside before this group
  std::uint64_t after = inside ? 0 : 1;                   // bit 0: the byte before may open quotes
  for (std::size_t at = 0;; at += 64) {
    const Marks64 m = marks64(p + at, d);  // past the line too: masked below
    std::uint64_t x = m.quotes;
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    x ^= within;  // bit i: inside quotes at byte i, a quote that opens them included
    const std::uint64_t opening = m.quotes & x;
    std::uint64_t bad = opening & ~(((m.seps | m.quotes) << 1) | after);
    const std::size_t left = n - at;
    if (left <= 64) {
      if (left < 64) bad &= (std::uint64_t{1} << left) - 1;
      if (bad != 0) return false;
      inside = (x >> (left - 1) & 1) != 0;
      return true;
    }
    if (bad != 0) return false;
    within = (x >> 63 & 1) != 0 ? ~std::uint64_t{0} : 0;
    after = (m.seps | m.quotes) >> 63;
  }
}


// The records of a BlockReader by the standard rules (StandardStepper): a
// record is the lines up to the first whose line feed stands outside
// quotes.  Hands out the pieces of each record as BlockReader does: its
// Parts in order, then its Record (empty when the input ends right after
// a part), with their carriage returns still in them; End, and Error as
// the block reader gives them.  line() is the line on which the record
// being handed out starts (1 for the first); openquote() tells, once the
// last Record is out, that the input ended inside its quotes.  A block
// reader that stops at its limit (BlockReader::attach) inside a record
// gives End with the record pending(): nothing of it is known to be whole.
class StandardRecords {
 public:
  // Sets `block` to keep its carriage returns (BlockReader::keepcr).
  StandardRecords(BlockReader& block, char delimiter) : block_(block), step_(delimiter), delimiter_(delimiter) {
    block.keepcr(true);
  }
  // From a line start of the block reader's input whose line is `line`,
  // outside quotes.
  void restart(long long line = 1) {
    step_ = StandardStepper(delimiter_, escape_);
    inrecord_ = false;
    open_ = false;
    lines_ = line - 1;
    line_ = line;
  }
  Read next(const char** rec, std::size_t* len);
  // True between records: the next piece starts one.
  bool between() const { return !inrecord_; }
  // Counts `n` lines that the caller took between records from the block
  // reader's lines() (handed back with skip()): records, each one whole
  // line whose line feed stands outside quotes (quotewalk()), and blank
  // lines.
  void counted(long long n) {
    if (n == 0) return;
    lines_ += n;
    line_ = lines_;
  }
  // Takes over the record whose first line the caller took between
  // records from the block reader's lines() (handed back with skip()): one
  // whole line, from file offset `from`, whose line feed stands inside
  // quotes.  next() then hands out the rest of the record, as the parts
  // after its first.
  void goeson(unsigned long long from) {
    ++lines_;
    line_ = lines_;
    from_ = from;
    inrecord_ = true;
    blank_ = kNotBlank;
    step_ = StandardStepper::inquotes(delimiter_, escape_);
  }
  long long line() const { return line_; }
  bool openquote() const { return open_; }
  // True, once a Record is out, when the record was a blank line: nothing
  // between its line end and the one before (or the input's start), or a
  // carriage return alone, which the stepper drops before a line end or
  // the end of the input.  Such a line holds no record by the standard
  // rules; one inside quotes is part of its record, and never blank.
  bool blank() const { return blank_ != kNotBlank; }
  // The block reader it reads.
  const BlockReader& reader() const { return block_; }
  // The block reader stopped at its limit inside a record, which starts at
  // recordfrom() (a file offset) on line line().
  bool pending() const { return inrecord_ && block_.atlimit(); }
  unsigned long long recordfrom() const { return from_; }
  // The line feeds handed out so far, counted from the restart.
  long long lines() const { return lines_; }
  // Counts every line `more` further on: for records read from a line
  // start that is not the input's first.
  void shift(long long more) {
    lines_ += more;
    line_ += more;
  }
  // Reads by `delimiter` and the escape byte `escape` (0: none) from now
  // on, between records.
  void setreading(char delimiter, char escape) {
    delimiter_ = delimiter;
    escape_ = escape;
    step_ = StandardStepper(delimiter, escape);
  }
  char delimiter() const { return delimiter_; }
  char escape() const { return escape_; }

 private:
  BlockReader& block_;
  StandardStepper step_;  // where the record under way stands after the bytes handed out
  char delimiter_;
  char escape_ = '\0';
  bool inrecord_ = false;  // a record has gone out in Parts so far
  // What the record under way has held so far: nothing, one carriage
  // return, or more (the line feed that ends it aside).
  enum : unsigned char { kNothing, kOneCr, kNotBlank } blank_ = kNothing;
  bool open_ = false;
  long long lines_ = 0;  // line feeds handed out
  long long line_ = 1;
  unsigned long long from_ = 0;  // the file offset at which the record under way starts
};

}  // namespace engine
