// Keys given by the names of a header's columns, placed on their fields:
// the header line read by the check itself, cut by the check's own rules,
// so that every face (the command, the Python module) finds a name in the
// same fields.
#pragma once

#include <string>
#include <vector>

#include "checker.h"
#include "description.h"

namespace engine {

// What the header line said of the named keys.
struct HeaderNames {
  enum Outcome {
    Found,    // every named key stands on its field
    None,     // the input ended before a header line did: no name to find
    Missing,  // `key`'s name is none of the header's fields
    Twice,    // `key`'s name stands more than once among them
    TooWide,  // the header has SEQ_MAX_FIELDS fields or more: the last could not be told
  };
  Outcome outcome = None;
  int key = -1;                     // Missing, Twice: the key (0-based)
  std::vector<std::string> fields;  // Missing, Twice: the header's fields as cut
};

// Starts the check of the input behind `fd` on `checker` by `d`, whose keys
// named by a header's column (`names`, one per key, each as the rules of
// `d` cut a header: blanks removed by the own rules, kept by the standard
// rules; empty for a key by position) stand on field 0: reads the header
// line alone, cut by the rules of `d`, and places each named key of `d`
// on the one field of its name.  Outcomes:
//   Found    the keys of `d` stand on the header's fields; the check goes
//            on with checker.run(fd, SEQ_CONTINUE, d).  `r` is the
//            header's record.
//   None     the input ended, reading failed or (standard rules) a quote
//            was never closed before a header line ended: `r` is the
//            check's answer, and there is nothing more to read.
//   Missing, Twice, TooWide
//            `d` is unchanged but for the keys placed before the one
//            refused; the check is not to go on.
// The line is read as a record too short for a key on the last field a
// record may have, so that the fault hands over its fields as cut.
HeaderNames readheader(Checker& checker, int fd, const std::vector<std::string>& names, Description& d,
                       SeqResult& r);

}  // namespace engine
