// The command line of quernlow-check: keys, reading options, switches and
// the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checksum.h"
#include "description.h"

namespace cli {

// One key as the user writes it: POS[:c|n][:a|d], or NAME[:c|n][:a|d]
// with --header.
struct Key {
  // The key as the check takes it: its 0-based field (0 when named, until a
  // header gives the position), n NUMERIC or c CHARACTER (the default), d
  // descending or a ascending (the default).
  engine::Description::Key key;
  std::string name;     // the header field's text, blanks removed, when named
  std::string written;  // the same as written, blanks kept (as the standard CSV rules cut a header)
  friend bool operator==(const Key&, const Key&) = default;
};

// A key in the words parsekey() reads: its position (1-based) or its name
// as written, then ":n" for NUMERIC and ":d" for descending; with `full`
// every part, ":c" and ":a" too ("3:c:a").  A key by name whose text
// parsekey() would read otherwise (digits alone, a colon) has no such form.
std::string keytext(const Key& key, bool full = false);

// The letter of a key's attribute or order, written as its word or its
// letter in either case ("numeric" or "N" 'n', "descending" 'd'), or 0 for
// any other text.
char keyletter(std::string_view word);

// What a valid command line asks to check.
// When the command keeps a progress line on standard error.
enum class ShowProgress {
  Never,
  Auto,    // when standard error is a terminal (the default)
  Always,  // whatever standard error is
};

struct Options {
  // The keys (one to SEQ_MAX_KEYS, in priority order) and the reading
  // options: -t, --header, -u, --csv (the standard CSV rules).  A key named
  // by a header field stands on field 0 here until a file's header gives
  // its position.
  engine::Description description;
  // Per key of `description`: the header field's name it was given by
  // (blanks removed, but kept under --csv, as each rules cut the header),
  // or empty when given by position.
  std::vector<std::string> names;
  bool all = false;       // --all: go on after each fault to the end of each file
  long long maxfaults = 0;  // --max-faults=N: as --all, and stop a file after N faults; 0: no limit
  bool quiet = false;     // -q: print no faults, no summary and no warnings
  bool sequence = false;  // --sequence: the files, in order, are one sequence
  bool json = false;      // --json: JSON Lines on standard output in place of text
  int jobs = 0;           // files checked at once: 0 for the processors this process may use
  ShowProgress progress = ShowProgress::Auto;  // --progress; none with -q whatever it says
  bool checksum = false;      // --checksum: each file's records also counted and summed (engine/intake/checksum.h)
  bool checksumonly = false;  // --checksum-only: only counted and summed, no key compared
  // --same-records-as=INPUT, in order: the files whose records the FILEs
  // must hold, summed without any check; any of them sets `checksum`.
  std::vector<std::string> sameas;

  // True when a file's check goes on after a fault: --all or --max-faults.
  bool goeson() const { return all || maxfaults > 0; }
  // How the checksum tells records apart: by the reading options.
  engine::SumRules sumrules() const {
    return {description.rules, description.delimiter, description.escape, description.header};
  }
  // True when a key is named, to be found in each file's header.
  bool named() const {
    for (const std::string& n : names)
      if (!n.empty()) return true;
    return false;
  }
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
//          A first part made only of digits, blanks around them allowed, is
//          a position; any other, but
//          for the forms below, is a name (key.key.field 0, key.name the text
//          with its blanks removed, key.written the text as it stands);
//          parseargs() allows one only with --header.
//   false  `key` is unchanged, `error` says what is wrong and what is
//          allowed: a position that is not a decimal number from 1 to
//          SEQ_MAX_FIELDS, an empty name, a
//          letter other than c/n then a/d, or more parts; a key written
//          as `sort` writes one (`1,1`, `2n`, `2,2n`, `3.1`, `2nr`) with
//          this command's form of it (`-k2:n`).
bool parsekey(std::string_view text, Key& key, std::string& error);

// Reads a key given as its position or name (`first`) and the words of its
// attribute and order (`words`, as keyletter() takes them): as parsekey()
// reads their letters written FIRST:L:L, with the same outcomes; a word
// keyletter() does not know refuses it with the message "invalid key
// SHOWN: 'WORD' is none of character, numeric, ascending, descending",
// SHOWN being how the caller shows the key (`shown`).
bool parsekey(std::string_view first, const std::vector<std::string>& words, std::string_view shown, Key& key,
              std::string& error);

// The header field's name each of `keys` is given by, as the rules of `d`
// cut a header (blanks removed by its own rules, kept by the standard
// rules), or empty for a key given by position.  Outcomes:
//   true   `names` holds them, one per key.
//   false  `names` is unchanged, `error` says which key is named though `d`
//          has no header (the name quoted as written).
bool keynames(const std::vector<Key>& keys, const engine::Description& d, std::vector<std::string>& names,
              std::string& error);

// Reads the argument of -t.  Outcomes:
//   true   `delimiter` holds it: `\t` and `tab` are the tab, any other text of
//          one byte is that byte.
//   false  `delimiter` is unchanged, `error` says what is wrong: an empty
//          text, more than one byte, or a byte that engine::whynotdelimiter()
//          refuses (also written `\0`, `\n` or `\r`).
bool parsedelimiter(std::string_view text, char& delimiter, std::string& error);

// Reads the number format of NUMERIC keys from --decimal-comma (`decimalcomma`),
// --thousands=C (`thousands`, empty when not given) and --quoted-numbers
// (`quotednumbers`), for fields cut at `delimiter` (`delimited`: given with
// -t, not the default).  Outcomes:
//   true   `numbers` holds it: engine::kCommaDecimal with `decimalcomma`,
//          else the point; the thousands separator C when given.
//   false  `numbers` is unchanged, `error` says what is wrong: a
//          `thousands` of other than one byte, or one that
//          engine::whynotnumberformat() refuses (the decimal mark itself
//          among them); or, without `quotednumbers`, a decimal comma or a
//          thousands separator brought in by these options that is the
//          delimiter (a number would be cut in two there): the message
//          names the option and the byte.
bool parsenumbers(bool decimalcomma, std::string_view thousands, bool quotednumbers, char delimiter, bool delimited,
                  engine::NumberFormat& numbers, std::string& error);

// Reads the argument of --escape for a check by `rules` with `delimiter`.
// Outcomes:
//   true   `escape` holds it: one byte (`\\` written twice is the backslash).
//   false  `escape` is unchanged, `error` says what is wrong: no byte or
//          more than one, or one that engine::whynotescape() refuses (any
//          under the check's own rules).
bool parseescape(std::string_view text, engine::Rules rules, char delimiter, char& escape, std::string& error);

// Reads the argument of --nulls, where empty keys stand.  Outcomes:
//   true   `nulls` holds it: `first` engine::Nulls::First, `last`
//          engine::Nulls::Last.
//   false  `nulls` is unchanged, `error` says what is wrong: any other text.
bool parsenulls(std::string_view text, engine::Nulls& nulls, std::string& error);

// Reads argv with getopt_long (options may follow the file; `--` ends them).
// Options are taken in order: the first bad one refuses the line, and -h,
// --help or --version answers at once, whatever follows.  Outcomes:
//   Check    every key and the delimiter valid; the operands in order, `-`
//            (standard input) at most once, and `-` alone when there is
//            none.  With no -k the one key is field 1, CHARACTER, ascending.
//            --decimal-comma makes the number format engine::kCommaDecimal,
//            --thousands=C the thousands separator C (with either decimal
//            mark), in whichever order they come.  --csv reads by the
//            standard CSV rules (engine::Rules::Standard), and the names of
//            keys then keep their blanks, wherever --csv stands.
//            --nulls=first|last places empty keys (parsenulls()); --escape=C
//            needs --csv (parseescape()).
//   Help, Version
//   Refused  an unknown option, a missing or unwanted option argument, a bad
//            key or delimiter, a number format that parsenumbers() refuses,
//            a --progress other than never, auto and always, a key named without --header, a second -t with another delimiter, a
//            --max-faults that is not a number from 1 up, more than
//            SEQ_MAX_KEYS keys (these with tryhelp), or `-` given twice
//            (standard input is read once; tryhelp false).  `-n`, `-r`
//            and `-g`, as `sort` takes them beside a key, are refused with
//            the key written this command's way.
// getopt's own messages are off; argv may be permuted.
Parsed parseargs(int argc, char* argv[]);

}  // namespace cli
