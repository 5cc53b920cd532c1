// What quernlow-check prints of a file's check, in one place: the fault
// data, and the two ways of writing it, text lines and JSON Lines, both
// printing from the same data.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "options.h"
#include "source.h"
#include "wording.h"

namespace cli {

// One fault, with the texts it compared, owned: what both writers print.
struct Found {
  int code = SEQ_ORDER;   // SEQ_ORDER, SEQ_SHORT, SEQ_DUPLICATE, or SEQ_OPEN_QUOTE (no texts)
  long long record = 0;   // its record number in its file
  long long line = 0;     // the line on which the record starts (engine::Checker::line())
  int position = 0;       // the answer's position: the deciding key, the field count, nkeys, or 0
  std::vector<std::string> keys, base;  // SEQ_ORDER, SEQ_DUPLICATE: every key of the record and of its base
  std::vector<std::string> fields;      // SEQ_SHORT: the record's fields as cut
  std::string afterfile;  // a fault at the seam: the file whose last record was the base; else empty
};

// The fault that a Checker answered `r` with, its texts from `f`, its
// record starting on `line`.
Found found(const SeqResult& r, const engine::Fault& f, long long line);

// How a file's check ended.
struct Ending {
  enum Result {
    InOrder,     // read to its end with no fault
    OutOfOrder,  // a fault was found (the check may have stopped at it)
    ReadError,   // reading failed, after the faults so far
    Unreadable,  // the file could not be checked at all
    OpenQuote,   // under --csv the input ended inside a quoted field: a fault, and the end
  };
  Result result = InOrder;
  long long records = 0;  // records read; of a stopped check, up to the last fault reported
  long long faults = 0;
  bool stopped = false;   // the check stopped at a fault before the end: the first one, or the limit
  std::string error;      // ReadError, Unreadable: why
  long long line = 0;     // the line on which record `records` starts; 0 when not known
};

// Writes what the checks of the files found, in the order they are given.
class Writer {
 public:
  virtual ~Writer() = default;
  // A fault of `file`, checked by `d`.
  virtual void fault(std::string_view file, const engine::Description& d, const Found& f) = 0;
  // The end of `file`'s check: its summary and the surprises of the
  // records it read (none after trouble).  With `sum` (--checksum, a file
  // checked, its records all summed) the summary always comes, with the
  // records summed and their checksum:
  //   FILE: N records, F faults, checksum C
  // after the line of a file stopped at --max-faults.
  virtual void end(std::string_view file, const engine::Description& d, const Ending& e,
                   const engine::Surprises& s, const engine::Tally* sum = nullptr) = 0;
  // --checksum-only: the records of `file`, all read, and their checksum:
  //   FILE: N records, checksum C
  virtual void summed(std::string_view file, const engine::Tally& sum) = 0;
  // After the files under --checksum, for more than one: every file's
  // records added, and their checksum; `notread` files (>0) were not read
  // to their end, so that no checksum is known:
  //   total: N records, checksum C
  //   total: no checksum: K files not read to their end
  virtual void total(const engine::Tally& sum, int notread) = 0;
  // --same-records-as: whether the FILEs hold the records of the inputs;
  // `notread` names a file (an input or a FILE) not read to its end, when
  // one was not, and then nothing is compared:
  //   same records: R records, checksum C
  //   different records: input R1 records, checksum C1; output R2 records, checksum C2
  //   records not compared: FILE was not read to its end
  virtual void samerecords(const engine::Tally& input, const engine::Tally& output, const std::string* notread) = 0;
  // Advice, once for the whole command: which -t would have cut `file`'s
  // first lines (cli::likelydelimiter, in cli::delimiterwords' words).
  virtual void delimiterhint(std::string_view file, const DelimiterHint& hint) = 0;
  // The name `file` ends as a compressed format's names do (.gz, .zst, .xz,
  // .bz2) but its bytes were `format`, another: a warning that it was
  // checked as what its bytes are (plain text, when cut inside the
  // format's first bytes).  Nothing when the name and the bytes agree, or
  // with options.quiet.
  virtual void misnamed(std::string_view file, input::Kind format) = 0;
  // Trouble that is not one file's: a key name that a header lacks and the like.
  virtual void trouble(std::string_view file, const std::string& why) = 0;
};

// The text lines of the command (command.h), faults and summaries on
// `out`, warnings and trouble on `err`; with options.quiet only trouble.
std::unique_ptr<Writer> textwriter(const Options& options, std::FILE* out, std::FILE* err);
// JSON Lines on `out`, an object per fault, warning and file; with
// options.quiet only the summaries of files with trouble.  Advice still
// goes to `err` as text.
std::unique_ptr<Writer> jsonwriter(const Options& options, std::FILE* out, std::FILE* err);

// A text as a JSON string, quotes included: valid UTF-8 as it is (with
// JSON's escapes for the quote, the backslash and control characters),
// any other byte as the four characters \xHH.
std::string jsonstring(std::string_view text);

}  // namespace cli
