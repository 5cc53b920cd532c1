// The command line of quernlow-check: keys, reading options, switches and
// the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "description.h"

namespace cli {

// One key as the user writes it: POS[:c|n][:a|d].
struct Key {
  int field = 1;            // 1-based field position, 1..SEQ_MAX_FIELDS
  bool numeric = false;     // n: NUMERIC; c (the default): CHARACTER
  bool descending = false;  // d: descending; a (the default): ascending
};

// What a valid command line asks to check.
struct Options {
  // The keys (one to SEQ_MAX_KEYS, in priority order) and the reading
  // options: -t, --header, -u.
  engine::Description description;
  bool all = false;       // --all: go on after each fault to the end of each file
  bool quiet = false;     // -q: print no faults, no summary and no warnings
  std::vector<std::string> files;  // the operands, in order: `-` (standard input) when none
};

// The outcome of reading the command line.
struct Parsed {
  enum Action {
    Check,    // `options` holds a valid check
    Help,     // -h or --help came first among the actions
    Version,  // --version came first among the actions
    Refused,  // `error` says what is wrong
  };
  Action action = Check;
  Options options;
  std::string error;     // Refused: one line, without the program name
  bool tryhelp = false;  // Refused: a usage mistake, worth pointing at --help
};

// Reads one key.  Outcomes:
//   true   `key` holds it.  The letters may be in either case; `3:d` (order
//          without attribute) is accepted, as nothing else can be meant.
//   false  `key` is unchanged, `error` says what is wrong and what is
//          allowed: a position that is not a decimal number from 1 to
//          SEQ_MAX_FIELDS, a letter other than c/n then a/d, or more parts.
bool parsekey(std::string_view text, Key& key, std::string& error);

// Reads the argument of -t.  Outcomes:
//   true   `delimiter` holds it: `\t` and `tab` are the tab, any other text of
//          one byte is that byte.
//   false  `delimiter` is unchanged, `error` says what is wrong: an empty
//          text, more than one byte, or a byte that engine::whynotdelimiter()
//          refuses (also written `\0`, `\n` or `\r`).
bool parsedelimiter(std::string_view text, char& delimiter, std::string& error);

// Reads argv with getopt_long (options may follow the file; `--` ends them).
// Options are taken in order: the first bad one refuses the line, and -h,
// --help or --version answers at once, whatever follows.  Outcomes:
//   Check    every key and the delimiter valid; the operands in order, `-`
//            (standard input) at most once, and `-` alone when there is
//            none.  With no -k the one key is field 1, CHARACTER, ascending.
//   Help, Version
//   Refused  an unknown option, a missing or unwanted option argument, a bad
//            key or delimiter, more than SEQ_MAX_KEYS keys (these with
//            tryhelp), or `-` given twice (standard input is read once;
//            tryhelp false).
// getopt's own messages are off; argv may be permuted.
Parsed parseargs(int argc, char* argv[]);

}  // namespace cli
