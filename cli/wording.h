// The command's words for what it tells beside the faults, shared with
// every other way into the check (the Python module) so that each says it
// the same.  The standard library only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "surprises.h"

namespace cli {

// A text as a line shows it, a key, a field or a file's name: every byte
// that is not printable ASCII, and the backslash and the double quote, as
// \xHH, so that no byte of it can end, forge or garble the line; an empty
// text as "".  A text as cut holds no blank and no quote, so texts written
// one after another stay apart.
std::string shown(std::string_view text);

// Why `path` cannot be checked, as a reason to print after its name ("No such
// file or directory", "Is a directory", "Permission denied", "not a file or
// a stream", ...), or empty when it is a regular file that this process can
// open, a FIFO or a character device.  Only a regular file is opened here,
// and closed again; a FIFO opened and closed would lose what its writer
// wrote meanwhile.
std::string whyunreadable(const char* path);

// The key of `d` (0-based) that a short record of `fields` fields lacks
// first, or -1 when it has every key's field but fewer fields than keys.
inline int lackingkey(const engine::Description& d, int fields) {
  for (int k = 0; k < d.nkeys; ++k)
    if (d.keys[k].field >= fields) return k;
  return -1;
}

// A key's attribute and order in words: as the text lines write them
// ("NUMERIC", "descending"), and as JSON and Python carry them ("numeric").
inline const char* attrname(engine::Attr a) { return a == engine::Attr::Numeric ? "NUMERIC" : "CHARACTER"; }
inline const char* attrword(engine::Attr a) { return a == engine::Attr::Numeric ? "numeric" : "character"; }
inline const char* orderword(engine::Order o) { return o == engine::Order::Descending ? "descending" : "ascending"; }

// How much of a key keywords() tells after its field.
enum class KeyWords {
  Field,  // "key 2 (field 4)"
  Attr,   // "key 2 (field 4, NUMERIC)"
  All,    // "key 2 (field 4, NUMERIC, ascending)"
};

// Key `k` (0-based) of `d` in the words of every line that names one:
// "key 2 (field 4, NUMERIC, ascending)", and for a key given by the name
// of a header's column (`names[k]` not empty; `names` may be shorter than
// the keys, or empty) that name first, shown(): "key 2 (Betrag, field 4,
// NUMERIC, ascending)".
std::string keywords(const engine::Description& d, int k, const std::vector<std::string>& names, KeyWords what);
// The same appended to `out`, for a line built in a buffer kept from line to line.
void appendkeywords(std::string& out, const engine::Description& d, int k, const std::vector<std::string>& names,
                    KeyWords what);

// The name key `k` (0-based) was given by in `names`, or empty.
inline const std::string& keyname(const std::vector<std::string>& names, int k) {
  static const std::string none;
  return k >= 0 && static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)] : none;
}

// `one` for 1, else `many`: "1 record", "2 records".
inline const char* plural(long long n, const char* one, const char* many) { return n == 1 ? one : many; }

// The options that would read the NUMERIC key text `text`, which goes on
// after its number under the number format of `d`, as one number: with the
// default format and the rest a comma or point then a digit: "--thousands=,"
// when commas stand before groups of three digits followed by decimals or
// by another such group ("1,234.56", "12,345,678"); "--decimal-comma or
// --thousands=," for one comma and three digits alone ("1,234"); else
// "--decimal-comma" ("10,50", "1.234,56", "1.234.567"); each with
// " --quoted-numbers" when the comma is the delimiter.  Empty for any other
// text or format.
std::string numberhint(const engine::Description& d, const char* text);

// Advice on -t for a file whose first lines the delimiter cut too short.
struct DelimiterHint {
  char sep = 0;             // the byte to try: a tab, ';' or '|'; 0 for no advice
  bool header = false;      // judged by the header line
  bool record = false;      // judged by the first record
  bool delimiter = false;   // a line judged held the delimiter too, fewer times
  friend bool operator==(const DelimiterHint&, const DelimiterHint&) = default;
};

// Which byte separates the fields of a file's first lines, the header line
// and the first record as far as they are known (each its fields as read,
// joined by `delimiter`), where `delimiter` does not: the one among a tab,
// a semicolon and a bar, other than the delimiter, that each line holds
// the same number of times, at least once and more often than the
// delimiter; of several, the one they hold most.  sep 0 when there is
// none, or no line.
DelimiterHint likelydelimiter(std::optional<std::string_view> header, std::optional<std::string_view> record,
                              char delimiter);

// The hint's words, after "hint: ": what the lines judged hold and the
// option to try, "the first record holds no ',' but semicolons: try -t
// ';'", "the header holds more semicolons than ',': try -t ';'".
std::string delimiterwords(const DelimiterHint& h, char delimiter);

// The hint for a check by the own rules that stopped at a record whose
// quotes stay open at its line end (Surprises::firstopenquote): "record N
// ends inside quotes: quoted text over several lines is read by STANDARD",
// STANDARD the name of the standard rules where it is told ("--csv");
// empty when there is none.
std::string openquotewords(const engine::Surprises& s, const char* standard);

// The warnings that the surprises `s` of a check by `d` give, in the
// command's words without its name and the file's ("key 2 (field 3,
// NUMERIC) held no number in 4 records, which read as 0; the first is
// record 7"): for each key in order, a NUMERIC key that held no number,
// one whose text went on after its number (how many records, the first,
// its text, the number read and the rest, and numberhint() as "try ..."),
// then a key that compared equal only in its first SEQ_FIELD_SIZE - 1
// bytes; then records whose text a zero byte ended before every key was
// cut, and text after a 0x1A that ended the input.  Empty when there is
// none.  Each key is told by keywords(), with its name from `names`.
std::vector<std::string> surprisewords(const engine::Description& d, const engine::Surprises& s,
                                       const std::vector<std::string>& names = {});

}  // namespace cli
