// What a check reads and compares: its keys, and how records are cut into
// fields.  One value that every caller of a Checker builds and hands over;
// the check tells a usable one from one it refuses (Checker::run).
#pragma once

#include <algorithm>

#include "numconv.h"
#include "stepper.h"
#include "vocabulary.h"

namespace engine {

// Why `c` cannot separate fields, or null when it can: every byte may, but
// those that already mean something to the reader and the cutters.
constexpr const char* whynotdelimiter(char c) {
  switch (c) {
    case kQuote: return "a double quote turns quoting on and off";
    case kBlank: return "blanks are removed everywhere";
    case kReturn: return "carriage returns are dropped";
    case kLineFeed: return "a line feed ends a record";
    case kZero: return "a zero byte ends the text of a record";
    case kEndMark: return "0x1A ends the input";
    default: return nullptr;
  }
}
constexpr bool usabledelimiter(char c) { return whynotdelimiter(c) == nullptr; }

// Why `c` cannot be the escape byte of a check that reads by `rules` with
// `delimiter`, or null when it can (0 is none, and always can): an escape
// is read only by the standard rules, and never is a byte that already
// ends a field, a record or the quotes.
constexpr const char* whynotescape(char c, Rules rules, char delimiter) {
  if (c == '\0') return nullptr;
  if (rules != Rules::Standard) return "an escape byte is read only by the standard rules of CSV";
  if (c == '"') return "a doubled quote is already one quote of text";
  if (c == delimiter) return "it is the delimiter";
  if (c == '\n' || c == '\r') return "it ends lines";
  return nullptr;
}
static_assert(usabledelimiter(SEQ_DELIMITER) && usabledelimiter('\t') && usabledelimiter(';') && !usabledelimiter('"'));

// How a key's texts compare: byte by byte, or as the decimal numbers they
// read as (numconv.h).
enum class Attr { Character, Numeric };
// Which way a key runs: a record stands in order after its base when its key
// is greater or equal (Ascending), or less or equal (Descending).
enum class Order { Ascending, Descending };
// Where an empty key stands, as databases place their nulls: among the
// values, as the empty text (CHARACTER) or the number 0 (NUMERIC) it reads
// as (AsValues, the default); or before (First) or after (Last) every key
// that holds text, whatever the key's order, as SQL's NULLS FIRST and
// NULLS LAST place them.  Empty keys are equal to each other.
enum class Nulls { AsValues, First, Last };

struct Description {
  // One key: field 0..SEQ_MAX_FIELDS-1 (0-based), its attribute and order.
  // A field outside that range, or an attribute or order that is none of
  // the enumerators, makes a table that the check refuses.
  struct Key {
    int field = 0;
    Attr attr = Attr::Character;
    Order order = Order::Ascending;
    friend bool operator==(const Key&, const Key&) = default;
  };

  Description() = default;  // declared, so that no brace list is taken for its fields by mistake

  int nkeys = 0;                 // 0..SEQ_MAX_KEYS; keys[0, nkeys) in priority order
  Key keys[SEQ_MAX_KEYS] = {};
  char delimiter = SEQ_DELIMITER;  // separates fields outside quotes; usabledelimiter()
  bool header = false;           // the file's first line is counted as record 1, nothing else
  bool unique = false;           // a record equal to its base in every key is a fault
  // How NUMERIC keys write their numbers; whynotnumberformat() takes it.
  // Its decimal mark or thousands separator may be the delimiter: only
  // numbers in double quotes then hold it.
  NumberFormat numbers = kPointDecimal;
  // The reading rules (stepper.h): the check's own, or the standard of CSV.
  // A value that is neither makes a Description that the check refuses.
  Rules rules = Rules::Own;
  // Where empty keys stand.  A value that is none of the enumerators makes
  // a Description that the check refuses.
  Nulls nulls = Nulls::AsValues;
  // By the standard rules, the byte that makes the next byte text inside
  // quotes (StandardStepper), or 0 for none; whynotescape() takes it.
  char escape = '\0';

  // Appends a key (nothing once there are SEQ_MAX_KEYS); returns *this.
  Description& key(int field, Attr attr = Attr::Character, Order order = Order::Ascending) {
    if (nkeys >= 0 && nkeys < SEQ_MAX_KEYS) keys[nkeys++] = Key{field, attr, order};
    return *this;
  }

  // Equal when they make the same check: the keys in use and the options;
  // entries past nkeys play no part.
  friend bool operator==(const Description& a, const Description& b) {
    const int n = std::clamp(a.nkeys, 0, SEQ_MAX_KEYS);
    return a.nkeys == b.nkeys && std::equal(a.keys, a.keys + n, b.keys) && a.delimiter == b.delimiter &&
           a.header == b.header && a.unique == b.unique && a.numbers == b.numbers && a.rules == b.rules &&
           a.nulls == b.nulls && a.escape == b.escape;
  }
};

// The Description of a key table in seqcheck()'s terms, the one place where
// its ints become the enums: attr 0 CHARACTER or 1 NUMERIC, order 1
// ascending or -1 descending; comma-separated, no header, not unique.  A
// table that cannot be copied (nkeys outside 0..SEQ_MAX_KEYS, a null array
// behind a key, or an attr or order other than those) gives one that the
// check refuses: nkeys kept as given when out of range, else -1.  Fields are
// copied as they are: the check refuses one outside 0..SEQ_MAX_FIELDS-1.
inline Description keytable(int nkeys, const int keyptr[], const int attr[], const int order[]) {
  Description d;
  if (nkeys < 0 || nkeys > SEQ_MAX_KEYS || (nkeys > 0 && (keyptr == nullptr || attr == nullptr || order == nullptr))) {
    d.nkeys = nkeys < 0 || nkeys > SEQ_MAX_KEYS ? nkeys : -1;
    return d;
  }
  for (int k = 0; k < nkeys; ++k) {
    if ((attr[k] != 0 && attr[k] != 1) || (order[k] != 1 && order[k] != -1)) {
      d.nkeys = -1;
      return d;
    }
    d.key(keyptr[k], attr[k] == 1 ? Attr::Numeric : Attr::Character, order[k] == -1 ? Order::Descending : Order::Ascending);
  }
  return d;
}

}  // namespace engine
