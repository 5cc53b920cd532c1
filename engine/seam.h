// Where one check meets another: the keys of a record kept past its check,
// and the rule that says whether a record stands in order after a record of
// another check (the first record of a file after the last of the file
// before it, when several files make one sequence).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "description.h"
#include "recordkeys.h"
#include "vocabulary.h"

namespace engine {

// Whether `after` stands in order right after `before`, both cut by the keys
// of `d`, by the rules of a check by `d`: key by key in priority order,
// CHARACTER as bytes, NUMERIC as the numbers the check reads (a NaN is in
// order against anything), each ascending or descending; records equal in
// every key are in order, unless d.unique.  Answers, with records = 0:
//   SEQ_COMPLETED  in order; position = 0.
//   SEQ_ORDER      out of order; position = the 1-based number of the key
//                  that decides.
//   SEQ_DUPLICATE  d.unique and equal in every key (there is at least
//                  one); position = d.nkeys.
//   SEQ_BAD_KEYS   a Description that the check refuses, or either record
//                  holding another number of keys than d.nkeys.
SeqResult compareseam(const Description& d, const RecordKeys& before, const RecordKeys& after);

// The seams of files checked as one sequence, file after file: which
// record a file's first is compared with, and which record of a file the
// next is compared with.  One object per sequence, owned by whoever checks
// it (the command's printer, the Python module's merge of the parts).
class Seams {
 public:
  // How a file's check ended, as far as its last record goes.
  enum class Ended {
    Whole,    // read to its end
    Cut,      // a read error, a file that could not be read, an input
              // ending inside quotes, or a stop at a fault before the end:
              // its last record is not known, or is no base
  };

  // The first record of a file after any header (`first`, its keys cut by
  // `d`) against the last record kept, when there is one: compareseam()'s
  // answer (SEQ_COMPLETED when there is nothing to compare with, or it
  // stands in order), its records the record of `first`.
  SeqResult first(const Description& d, const RecordKeys& first) const;

  // The end of a file's check (`file`): `ended`, `records` read (records
  // after any header: `firstrecord` is the number of the first), the
  // record of its last fault, its seam's included (0: none), and the keys
  // of its last record (null when they were not kept).  The next file's
  // first record is compared with this file's last, when the file was read
  // whole, its last record was cut and was not at fault (the next record
  // is then a new starting point, as within one file); with an earlier
  // file's last when this file has no record; with none after a cut.
  void end(Ended ended, long long records, long long firstrecord, long long lastfault, const RecordKeys* last,
           std::string_view file);

  // The last record kept, and its file's name; null when there is none.
  const RecordKeys* last() const { return last_ ? &*last_ : nullptr; }
  const std::string& lastfile() const { return file_; }

 private:
  std::optional<RecordKeys> last_;
  std::string file_;
};

}  // namespace engine
