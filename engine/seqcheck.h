// The check engine's C face: does a comma-separated file stand in sorted
// order by up to ten keys?  A C-style interface over one process-wide check
// state, with the two record operations it is built around; no GUI, no
// allocation per record, and no exceptions: seqcheck() reads through the
// system's own reads, which throw none (an exception comes only from a read
// function that a caller gives a Checker of its own, checker.h).
#pragma once

#include "vocabulary.h"  // the result codes, modes and limits used below

// Removes every blank (0x20) from the zero-terminated `line`, in place.
// Tabs and every other byte stay.  Returns `line`.
char* delspace(char* line);

// Cuts the zero-terminated `line` into fields at commas.  Dialect: a double
// quote toggles quoting wherever it stands and is dropped; a comma inside
// quotes is an ordinary byte; line feeds are dropped; there is no escape.
// Field i goes to fields[i] with a terminating zero; a field keeps at most its
// first 99 bytes, the rest of it is dropped.  At most `maxfields` fields are
// stored, the rest of the line is ignored.  Buffers of fields not found keep
// what they held.  Returns the number of fields stored: 1 to `maxfields`
// (an empty text makes one empty field); 0 and nothing stored when
// `maxfields` is below 1.
int splitcsv(int maxfields, const char* line, char fields[][100]);

// Checks the sort order of a file, resumably.
//
// mode 1 starts a check of the file at `path` from its first record (a check
// still open is ended first); the records are the lines of its text, which
// is the file itself or, when its first bytes are those of gzip, zstd, xz or
// bzip2 data, whatever its name, the text they decode to; mode 2 continues the check under way after the
// record at which it stopped, taking the next record as the new comparison
// base (`path` is ignored).  Key k (0 <= k < nkeys) is field keyptr[k]
// (0-based), compared as text byte by byte (attr[k] == 0) or as a decimal
// number (attr[k] == 1), ascending (order[k] == 1) or descending (order[k] == -1).
// Records equal in every key are in order.
//
// Outcomes; `records` counts the records read since the start, 64-bit:
//   0  SEQ_COMPLETED   end of input; records = all records of the check,
//                      position = 0.  The file is closed.  A continue after
//                      this answers 0 again with the same records, reading nothing.
//   1  SEQ_OPEN_ERROR  start: the path names no readable regular file
//                      (missing, unreadable, directory, device, FIFO);
//                      continue: no check has been started, or the last start
//                      or check failed.  records = 0, position = 0.  No check
//                      is open afterwards.
//   2  SEQ_SHORT       a record has fewer fields than nkeys, or none at the
//                      position of some key.  records = that record's number,
//                      position = its number of fields.  The check stays open.
//   3  SEQ_ORDER       a record is out of order.  records = its number,
//                      position = the 1-based number of the deciding key.
//                      The check stays open.
//   4  SEQ_READ_ERROR  reading failed; or compressed data is corrupt, cut
//                      short, or needs more memory than allowed (a zstd
//                      window above 128 MiB); or a plain file became shorter
//                      than it was at the start or than what was already
//                      read, as seen whenever reading meets its end or a
//                      call completes (asked only of a file that reported a
//                      size above zero at the start).  records = records
//                      read so far, position = 0.  The file is closed;
//                      nothing to continue.
//   5  SEQ_BAD_KEYS    nkeys outside 0..10, a keyptr[k] outside 0..99, an
//                      attr[k] other than 0 and 1, an order[k] other than 1
//                      and -1, a null array, or a mode other than 1 and 2.
//                      records = 0, position = 0.  Nothing is opened or
//                      read, and a check under way is left as it was.
// The code SEQ_DUPLICATE belongs to checks of unique keys, which seqcheck()
// never makes: it never returns it.  Nor SEQ_CANCELLED, which only a caller
// of Checker::cancel() on its own Checker gets, nor SEQ_OPEN_QUOTE, which
// only a check by the standard rules of CSV answers (it reads by its own).
int seqcheck(const char* path, int mode, int nkeys, const int keyptr[], const int attr[],
             const int order[], long long* records, int* position);
