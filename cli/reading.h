// The reading options of a check, in one table that every face binds: the
// command's options (-t, --header, ...), Python's keyword arguments
// (delimiter=, header=, ...) and the window's settings all fill a Reading,
// and one function reads it into a Description.  A new option is a member
// here, a row of the table, and what describe() makes of it.
#pragma once

#include <string>
#include <string_view>

#include "description.h"

namespace cli {

// The reading options as a face was given them, before they are read
// together.  An empty text is an option not given.
struct Reading {
  std::string delimiter;   // -t: empty for the comma
  bool delimited = false;  // the delimiter was chosen (for the words of a clash with the number format)
  bool header = false;
  bool unique = false;
  bool decimalcomma = false;
  std::string thousands;
  bool quotednumbers = false;
  bool csv = false;
  std::string nulls;
  std::string escape;
};

// One reading option as every face offers it.
struct ReadingOption {
  enum Kind {
    Switch,  // on or off: the command's option takes no argument, Python's keyword True or False
    Byte,    // one byte: the command's option takes it, Python's keyword a str (None for not given)
    Word,    // one of some words: as Byte
  };
  const char* name;             // the command's long option; with '_' for '-' Python's keyword
  char letter;                  // the command's short option, or 0
  Kind kind;
  bool Reading::*flag;          // Switch: the member it sets
  std::string Reading::*text;   // Byte, Word: the member that keeps it
  const char* needs;            // Byte, Word: what the command says it needs when its argument is missing
};

inline constexpr ReadingOption kReadingOptions[] = {
    {"delimiter", 't', ReadingOption::Byte, nullptr, &Reading::delimiter, "a delimiter: one byte, or \\t or tab"},
    {"header", 0, ReadingOption::Switch, &Reading::header, nullptr, nullptr},
    {"unique", 'u', ReadingOption::Switch, &Reading::unique, nullptr, nullptr},
    {"decimal-comma", 0, ReadingOption::Switch, &Reading::decimalcomma, nullptr, nullptr},
    {"thousands", 0, ReadingOption::Byte, nullptr, &Reading::thousands, "the byte that groups the digits"},
    {"quoted-numbers", 0, ReadingOption::Switch, &Reading::quotednumbers, nullptr, nullptr},
    {"csv", 0, ReadingOption::Switch, &Reading::csv, nullptr, nullptr},
    {"nulls", 0, ReadingOption::Word, nullptr, &Reading::nulls, "first or last"},
    {"escape", 0, ReadingOption::Byte, nullptr, &Reading::escape, "the escape byte"},
};

// The option of the table named `name` (the command's long name, or
// Python's keyword with '_' for '-'), or null.
const ReadingOption* readingoption(std::string_view name);

// The command's words for an option of the table given without its
// argument: "option -t (--delimiter) needs a delimiter: one byte, or \t or
// tab", "option --nulls needs first or last".
std::string needswords(const ReadingOption& o);

// What an option's text may be refused for on its own, as the command
// refuses it where it stands on the line: a delimiter (parsedelimiter),
// an empty --thousands or --escape, a --nulls (parsenulls).  Outcomes: true when it
// may stand; false with `error`.
bool readingalone(const ReadingOption& o, std::string_view text, std::string& error);

// Reads `r` into the reading of `d` (its keys are left as they are).
// Outcomes:
//   true   `d` reads as `r` says: the delimiter (the comma when not given),
//          header, unique, the number format (parsenumbers), the standard
//          rules with csv, where nulls stand (parsenulls) and the escape
//          byte (parseescape, once the rules and the delimiter are known).
//   false  `error` says what is refused first, in that order: nulls,
//          the delimiter, the number format, the escape byte.
bool describe(const Reading& r, engine::Description& d, std::string& error);

}  // namespace cli
