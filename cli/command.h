// quernlow-check as a whole: the command line in, fault lines and an exit
// status out, with the conventions of `sort -c`.
#pragma once

#include <cstdio>

#include "checker.h"
#include "options.h"
#include "progress.h"
#include "wording.h"  // whyunreadable

namespace cli {

// Exit statuses of the command.
enum : int {
  EXIT_IN_ORDER = 0,  // every record in order (also --help and --version)
  EXIT_FAULT = 1,     // a record out of order or too short
  EXIT_TROUBLE = 2,   // a bad command line, a file that cannot be opened or read, a write error
  EXIT_DIFFERENT = 3,  // --same-records-as: the FILEs hold other records than the inputs (and no trouble)
};
// Of several files, the command answers the gravest status: the highest of
// the first three; EXIT_DIFFERENT comes over 0 and 1, never over trouble.
static_assert(EXIT_IN_ORDER < EXIT_FAULT && EXIT_FAULT < EXIT_TROUBLE);


// How the header line of an input gave the fields of the keys it names.
enum class HeaderNames {
  Found,    // every named key stands on its field
  None,     // the input ended before a header line did: no name to find
  Refused,  // a name is missing or stands twice, or the header is too long
};

// Starts the check of the input behind `fd` on `checker` by `d`, whose keys
// named by a header field (`names`, one per key as keynames() gives them,
// empty for a key by position) stand on field 0: engine::readheader()
// places them, and a header that refuses them is told in the command's
// words.  Outcomes:
//   Found    the keys of `d` stand on the header's fields; the check goes
//            on with checker.run(fd, SEQ_CONTINUE, d).
//   None     the input ended, reading failed or (standard rules) a quote
//            was never closed before a header line ended: `r` is the
//            check's answer, and there is nothing more to read.
//   Refused  `why` says it: the header has no field of a name, or more than
//            one (its fields listed), or SEQ_MAX_FIELDS fields or more.
HeaderNames readheader(engine::Checker& checker, int fd, const std::vector<std::string>& names,
                       engine::Description& d, SeqResult& r, std::string& why);

// Checks each of options.files in turn on `checker`, from its first record,
// by options.description (keys, delimiter, header, unique; keys named by
// options.names found in each file's header line, or trouble), and with
// options.all on after every fault to the end of the file (with
// options.maxfaults up to that many faults, then `FILE: stopped after N
// faults, R records read`).  With options.sequence each file's first record
// after any header is also compared (engine::compareseam) with the last
// record of the nearest file before it that was read to its end with
// records, unless that last record or this first one is too short, the
// fault counted as the file's first and its line ending in ` (after the
// last record of PREVFILE)`.  Each fault is one line on `out` (none with
// options.quiet); with options.json the lines are JSON objects
// (report.h's jsonwriter), a summary object for every file:
//   FILE:N: out of order at key K (field F, CHARACTER|NUMERIC, ascending|descending): KEY after BASE
//   FILE:N: too short: C fields, key K needs field F: FIELDS
//   FILE:N: too short: C fields, fewer than K keys: FIELDS   (every key's field is there)
//   FILE:N: duplicate of record N-1 by every key: KEYS after BASES   (unique keys only)
// N is the record number, C the record's field count; KEY and BASE are the
// texts of key K in record N and in its base as compared
// (engine::Checker::fault), KEYS and BASES every key's, FIELDS the short
// record's fields as cut, each list joined by ", ".  Each text is shown
// with every byte outside printable ASCII, the backslash and the double
// quote as \xHH, and an empty one as ""; so is FILE, the name as given,
// in every line on `out` and `err`.  With options.all, a last line for
// each file checked with no trouble: `FILE: R records, F faults`.
// When a file's check ends at its end or at a fault it stops at (not
// quiet, and not after a read error), a warning on `err` for each key and kind of surprise that its
// records showed (engine::Surprises), once: a NUMERIC key that held no
// number, with how many records and the first; a key that compared equal
// only in its first 99 bytes, with the first such pair of records; records
// whose text a zero byte ended before their keys were cut; text after a
// 0x1A that ended the input; after them, by the own rules, a hint when the
// check stopped at a record whose quotes stay open at its line end
// (cli::openquotewords).  They change no status.  Once for all files,
// a hint on `err` at the -t that would cut the first lines, too short,
// that hold tabs, semicolons or bars (cli::likelydelimiter).
// A file's status:
//   EXIT_IN_ORDER  the end of the file was reached with no fault.
//   EXIT_FAULT     a fault was found (the first only, without options.all).
// The file `-` is standard input, named `-` in every line.  Every input is
// opened as a file or a stream (a FIFO waits for its writer) and checked
// by its text, plain or compressed (engine::Checker::run on a descriptor):
// a regular file, standard input too, at full speed, a stream once through.
//   EXIT_TROUBLE   the file cannot be checked (whyunreadable, or opening it
//                  fails), or reading failed after the faults so far
//                  were printed: one line on `err`, for a read error
//                  `FILE: read error after N records: REASON`; no summary,
//                  and the next file is checked all the same.  Or writing a
//                  fault line to `out` failed: the check stops at once, no
//                  further file is checked, and the caller reports the
//                  write error.
// With a `progress` line, each file's check is shown on it while it runs,
// and the line is cleared (ProgressLine::hold) around whatever is printed.
// Returns the highest status of the files.
int check(const Options& options, engine::Checker& checker, std::FILE* out, std::FILE* err,
          ProgressLine* progress = nullptr);

// check() with up to `jobs` files checked at once, each on a thread and a
// Checker of its own, the next file taken by the first thread free: what
// is printed, and the status, are exactly those of check() on one
// Checker, file after file.  A file checked ahead of its turn keeps a few
// hundred of its lines waiting, then waits for its turn.  With one job or
// one file, check() itself.
int checkatonce(const Options& options, int jobs, std::FILE* out, std::FILE* err, ProgressLine* progress = nullptr);

// The whole command: parseargs, then help, version or check on stdout and
// stderr, and a write error on stdout turned into EXIT_TROUBLE.  A check
// keeps a progress line (ProgressLine) on stderr with --progress=always, or
// by default when stderr is a terminal; never with -q or --progress=never.  Returns the
// exit status; a refused command line is EXIT_TROUBLE with its message (and
// "Try 'quernlow-check --help'" for usage mistakes) on stderr.
int command(int argc, char* argv[]);

}  // namespace cli
