// The reading rules of a record's text, stated once: every scalar cutter
// steps through a record's bytes with a Stepper; the SIMD cutters
// (scan.inc) are held to the same rules by the tests and the differential
// fuzz target.
//   - a double quote toggles quoting wherever it stands, and is dropped;
//     there is no escape;
//   - the delimiter outside quotes ends a field; inside quotes it is text;
//   - a zero byte ends the record's text;
//   - line feeds are dropped; so are blanks and carriage returns in a
//     record's raw bytes (the reader drops carriage returns and delspace
//     blanks before splitcsv sees a line, which keeps both);
//   - a field keeps the first kKept bytes of its text, the rest is dropped
//     (the 99-byte cut).
// Those are the check's own rules (Rules::Own).  StandardStepper below
// states the other set, the common standard of CSV (Rules::Standard).
#pragma once

#include <cstddef>
#include <cstring>

#include "vocabulary.h"

namespace engine {

// The bytes that the reading rules give a meaning, each named once: the
// readers, the cutters (the stop sets of the SIMD ones are checked against
// the steppers below at compile time, fastpath.cpp) and the plain
// reference take them from here.
inline constexpr char kQuote = '"';      // quoting: toggles it (own rules), opens, closes or doubles it (standard)
inline constexpr char kLineFeed = '\n';  // ends a line, and outside quotes a record
inline constexpr char kReturn = '\r';    // own rules: dropped from a record's text, and no line end; standard
                                         // rules: before a line feed (or the input's end) outside quotes it
                                         // is dropped (Byte::Held), anywhere else text, alone a line end
inline constexpr char kBlank = ' ';      // own rules: dropped from a record's text; standard rules: text
inline constexpr char kZero = '\0';      // own rules: ends a record's text; standard rules: text
inline constexpr char kEndMark = '\x1A'; // ends the input: nothing after it is read as text
// The UTF-8 byte-order mark: at the very start of the text it is no part
// of the first record, and is passed over.
inline constexpr char kOrderMark[] = "\xEF\xBB\xBF";

// True for a byte that only ends lines, or the input: a text of nothing
// else holds no record.
constexpr bool lineendbyte(char b) { return b == kLineFeed || b == kReturn || b == kEndMark; }

// Which set of reading rules a check reads its input by: its own (the
// default: a record is a line, blanks dropped, keys cut to 99 bytes, a
// quote toggling quoting), or the common standard of CSV (StandardStepper).
enum class Rules { Own, Standard };

class Stepper {
 public:
  // What a byte is to the record's text.
  enum class Byte {
    Text,       // kept in the field, while it has room
    Dropped,    // no part of the text (a quote, having toggled quoting)
    Separator,  // ends the field: the next byte is the next field's
    End,        // ends the record's text
    Held,       // (standard rules only) a carriage return outside quotes: dropped
                // when the record ends right after it, else text
  };
  // The bytes of a field's text that are kept.
  static constexpr int kKept = SEQ_FIELD_SIZE - 1;

  // `raw`: the bytes are a record's own, blanks and carriage returns still
  // in them; false for a line that splitcsv takes as it is.
  constexpr Stepper(char delimiter, bool raw) : delimiter_(delimiter), raw_(raw) {}
  // A stepper over the raw bytes of one field, which end before any
  // separator: a delimiter among them stands inside quotes, and is text.
  static constexpr Stepper infield() {
    Stepper s(',', true);
    s.split_ = false;
    return s;
  }

  constexpr Byte operator()(char b) {
    if (b == kZero) return Byte::End;
    if (b == kQuote) {
      quoted_ = !quoted_;
      return Byte::Dropped;
    }
    if (b == delimiter_ && split_) return quoted_ ? Byte::Text : Byte::Separator;
    if (b == kLineFeed || (raw_ && (b == kBlank || b == kReturn))) return Byte::Dropped;
    return Byte::Text;
  }
  // True while a quote is open.
  constexpr bool quoted() const { return quoted_; }

 private:
  char delimiter_;
  bool raw_;
  bool split_ = true;  // the delimiter is looked for
  bool quoted_ = false;
};

// The standard rules of CSV, a byte at a time:
//   - a field whose first byte is a double quote is quoted: the quote is
//     dropped, and inside the quotes every byte is text (the delimiter,
//     line feeds, carriage returns and blanks too) but a quote: `""` is one
//     `"` of text, and a lone `"` ends the quoting;
//   - outside quotes the delimiter ends a field and a line feed ends the
//     record; every other byte is text, a quote inside an unquoted field
//     and after a closing quote included;
//   - a carriage return outside quotes is Held: the caller drops it when
//     the record ends right after it (its line feed, or the end of the
//     input) and takes it as text otherwise;
//   - nothing is cut, dropped or ends a record's text early: zero bytes
//     and blanks are text, and a field keeps all of its text;
//   - with an escape byte (not 0), that byte inside quotes is dropped and
//     makes the next byte text, a quote or itself too: `"say \"hi\""` with
//     the backslash is `say "hi"`.  Outside quotes it is text.
// End here is the line feed that ends the record.  A record whose input
// ends while quoted() is true was never closed.
class StandardStepper {
 public:
  using Byte = Stepper::Byte;

  // `escape`: the escape byte inside quotes, or 0 for none.
  constexpr explicit StandardStepper(char delimiter, char escape = '\0') : delimiter_(delimiter), escape_(escape) {}
  // A stepper that starts inside a quoted field, as one does after a line
  // feed inside quotes.
  static constexpr StandardStepper inquotes(char delimiter, char escape = '\0') {
    StandardStepper s(delimiter, escape);
    s.state_ = State::Quoted;
    return s;
  }

  constexpr Byte operator()(char b) {
    switch (state_) {
      case State::Quoted:
        if (b == kQuote) {
          state_ = State::QuoteSeen;
          return Byte::Dropped;
        }
        if (b == escape_ && b != '\0') {
          state_ = State::Escaped;
          return Byte::Dropped;
        }
        return Byte::Text;
      case State::Escaped:  // the byte after an escape: text, inside the quotes still
        state_ = State::Quoted;
        return Byte::Text;
      case State::QuoteSeen:  // a doubled quote is one of text, inside the quotes still
        if (b == kQuote) {
          state_ = State::Quoted;
          return Byte::Text;
        }
        break;  // the quotes have ended: `b` stands outside them
      case State::FieldStart:
        if (b == kQuote) {
          state_ = State::Quoted;
          return Byte::Dropped;
        }
        break;
      case State::Unquoted:
        break;
    }
    if (b == delimiter_) {
      state_ = State::FieldStart;
      return Byte::Separator;
    }
    if (b == kLineFeed) {
      state_ = State::FieldStart;
      return Byte::End;
    }
    state_ = State::Unquoted;
    return b == kReturn ? Byte::Held : Byte::Text;
  }
  // True while a quoted field is open: a line feed now is text.
  constexpr bool quoted() const { return state_ == State::Quoted || state_ == State::Escaped; }
  // True right after an escape inside quotes: the next byte is text.
  constexpr bool escaped() const { return state_ == State::Escaped; }
  // True at a field's first byte, outside quotes.
  constexpr bool fieldstart() const { return state_ == State::FieldStart; }
  // True inside a field that did not open quotes: every byte but the
  // delimiter, a line feed and a carriage return is text, and leaves it so.
  constexpr bool unquoted() const { return state_ == State::Unquoted; }
  // Where p[0, n) leaves the reading, as a call for each byte would, with
  // a look for the next quote in place of a step per byte: only a quote
  // changes whether the reading stands inside quotes, and whether one
  // outside them opens a field's quotes is told by the byte before it.
  void skip(const char* p, std::size_t n) {
    if (escape_ != '\0') {  // escapes are rare: a step per byte
      for (std::size_t i = 0; i < n; ++i) (*this)(p[i]);
      return;
    }
    std::size_t i = 0;
    while (i < n) {
      if (state_ == State::Quoted) {
        const void* q = std::memchr(p + i, '"', n - i);
        if (q == nullptr) return;  // text, all of it
        i = static_cast<std::size_t>(static_cast<const char*>(q) - p) + 1;
        state_ = State::QuoteSeen;
        continue;
      }
      if (state_ == State::QuoteSeen) {
        if (p[i] == '"') {  // a doubled quote: one of text
          state_ = State::Quoted;
          ++i;
          continue;
        }
        state_ = State::Unquoted;  // the quotes have ended: p[i] stands outside them, and is no quote
      }
      const void* q = std::memchr(p + i, '"', n - i);
      if (q == nullptr) {  // outside quotes to the end: the last byte tells whether a field starts next
        const char last = p[n - 1];
        state_ = last == delimiter_ || last == '\n' ? State::FieldStart : State::Unquoted;
        return;
      }
      const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(q) - p);
      const bool opens = j == i ? state_ == State::FieldStart : p[j - 1] == delimiter_ || p[j - 1] == '\n';
      state_ = opens ? State::Quoted : State::Unquoted;
      i = j + 1;
    }
  }
  // Equal when every byte from here on is read alike by both.
  friend constexpr bool operator==(const StandardStepper&, const StandardStepper&) = default;

 private:
  enum class State : unsigned char { FieldStart, Unquoted, Quoted, QuoteSeen, Escaped };
  char delimiter_;
  char escape_;
  State state_ = State::FieldStart;
};

// The bytes besides the delimiter (and the escape byte) that the steppers
// read as other than text, in the sets the SIMD cutters look for
// (record.cpp, standard.cpp, reader.h, fastpath.cpp), each set checked
// against the steppers here at compile time, byte by byte.
inline constexpr char kOwnStops[] = {kQuote, kZero};                   // own rules: quoting, the end of the text
inline constexpr char kOwnDrops[] = {kBlank, kReturn, kLineFeed};      // own rules: dropped from a record's raw bytes
inline constexpr char kStandardStops[] = {kLineFeed, kReturn};         // standard rules, in an unquoted field
inline constexpr char kStandardQuotedStops[] = {kQuote};               // standard rules, inside quotes

// True when `b` is one of `set`.
template <std::size_t N>
constexpr bool oneof(const char (&set)[N], char b) {
  for (const char c : set)
    if (c == b) return true;
  return false;
}

// True when the sets above are the bytes the steppers read as other than
// text, with the delimiter `delimiter` (one no set holds).
constexpr bool stopsagree(char delimiter) {
  using Byte = Stepper::Byte;
  for (int i = 0; i < 256; ++i) {
    const char b = static_cast<char>(i);
    if (b == delimiter) continue;
    Stepper own(delimiter, true);
    const Byte o = own(b);
    const bool stops = o == Byte::End || own.quoted();
    if (stops != oneof(kOwnStops, b) || ((o == Byte::Dropped && !own.quoted()) != oneof(kOwnDrops, b))) return false;
    StandardStepper unquoted(delimiter);
    unquoted('x');
    if ((unquoted(b) != Byte::Text) != oneof(kStandardStops, b)) return false;
    StandardStepper quoted = StandardStepper::inquotes(delimiter);
    if ((quoted(b) != Byte::Text) != oneof(kStandardQuotedStops, b)) return false;
  }
  return true;
}
static_assert(stopsagree(',') && stopsagree('\t') && stopsagree(';'));

// Where a record surely starts in p[0, n), a line start of a text read by
// the standard rules with `delimiter`, whatever the quoting at p: a line
// start stands either outside quotes, where a record starts, or inside a
// quoted field.  Both readings are stepped from p until they stand alike
// on the same byte, from where they read every byte alike; the byte past
// the first line feed that then ends a record starts one.  Returns its
// offset, or n + 1 when there is none in p[0, n) (no quote at all, say,
// leaves the reading inside quotes inside them to the end).
inline std::size_t recordstart(const char* p, std::size_t n, char delimiter) {
  StandardStepper outside(delimiter), inside = StandardStepper::inquotes(delimiter);
  std::size_t i = 0;
  for (; i < n && !(outside == inside); ++i) {
    outside(p[i]);
    inside(p[i]);
  }
  for (; i < n; ++i)
    if (outside(p[i]) == Stepper::Byte::End) return i + 1;
  return n + 1;
}

}  // namespace engine
