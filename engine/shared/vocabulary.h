// The vocabulary of a check, named once and used everywhere: its result
// codes, its modes, its limits, and what one call answers.  Nothing here
// depends on any other file.
#pragma once

// Result codes of seqcheck().
enum : int {
  SEQ_COMPLETED = 0,   // end of input reached, every record read by this call in order
  SEQ_OPEN_ERROR = 1,  // file cannot be opened, or a continue with no check to continue
  SEQ_SHORT = 2,       // a record lacks a field that a key needs
  SEQ_ORDER = 3,       // a record is out of order
  SEQ_READ_ERROR = 4,  // reading failed, compressed data is corrupt or cut short, or the file became shorter than at the start
  SEQ_BAD_KEYS = 5,    // the key table (or the mode) cannot be used
  SEQ_DUPLICATE = 6,   // a record equals its base in every key, under a check of unique keys
  SEQ_CANCELLED = 7,   // the caller asked the check to stop (engine::Checker::cancel); the check is ended
  SEQ_OPEN_QUOTE = 8,  // under the standard CSV rules, the input ended inside a quoted field; the check is ended
};

// Modes of seqcheck().
inline constexpr int SEQ_START = 1;     // start a check of a file from its first record
inline constexpr int SEQ_CONTINUE = 2;  // go on after the record at which the check stopped

// Limits of a check.
inline constexpr int SEQ_MAX_KEYS = 10;     // keys in a key table
inline constexpr int SEQ_MAX_FIELDS = 100;  // fields of a record that are kept; key fields are 0..99
inline constexpr int SEQ_FIELD_SIZE = 100;  // bytes of a field buffer: 99 of text and the terminating zero
inline constexpr char SEQ_DELIMITER = ',';  // what separates fields, unless a check is told otherwise

// What one call of a check answers: a result code above, and the `records`
// and `position` that seqcheck() writes for it.
struct SeqResult {
  int code;
  long long records;
  int position;
  friend bool operator==(const SeqResult&, const SeqResult&) = default;
};
