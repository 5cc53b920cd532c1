// The line of the window below the record count: what a check compared
// where it stopped, why a file did not open or could not be read, and the
// surprises of the records it read, in the words of quernlow-check's fault
// lines and warnings.  The standard library only, no Qt.
#pragma once

#include <string>
#include <vector>

#include "description.h"
#include "fault.h"
#include "seqcheck.h"
#include "surprises.h"

// The line for a call of the check in `mode` on `path` by `d` that answered
// `r`, with the check's fault() `f`, surprises() `s` and readerror() `why`:
//   SEQ_ORDER       "key K (field F, CHARACTER|NUMERIC, ASCENDING|DECENDING): KEY after BASE"
//   SEQ_DUPLICATE   "duplicate by every key: KEYS after BASES"
//   SEQ_SHORT       "too short: C fields, key K needs field F: FIELDS", or
//                   "too short: C fields, fewer than N keys: FIELDS" when every
//                   key's field is there
//   SEQ_OPEN_ERROR  a start: why `path` did not open ("No such file or
//                   directory", "Is a directory", "not a regular file", ...);
//                   a continue: "" (there was no check to continue)
//   SEQ_READ_ERROR  "read error: " and `why`
//   SEQ_OPEN_QUOTE  "a quote opened here is never closed"
//   any other       ""
// Texts are shown as they are where they are valid UTF-8 that can be shown,
// a backslash and a double quote too; every other byte, control characters
// among them, as \xHH, and an empty text as "".  After
// SEQ_COMPLETED and the faults, each surprise follows as "warning: WORDS"
// (cli::surprisewords), then "hint: WORDS" for a record at fault with its
// quotes open (cli::openquotewords, naming STANDARD CSV), the parts joined
// by "; ".
// The fields of the first line of the regular file `path`, read by the
// delimiter and reading rules of `d` as a check reads a record (by the own
// rules blanks and quotes dropped, each kept to 99 bytes), each as the line
// above shows a text; empty when the file cannot be read, is no regular
// file (a FIFO would lose what it holds), or holds no line.
std::vector<std::string> headerfields(const std::string& path, const engine::Description& d);

std::string comparedline(int mode, const char* path, const engine::Description& d, const SeqResult& r,
                         const engine::Fault& f, const engine::Surprises& s, const std::string& why);
