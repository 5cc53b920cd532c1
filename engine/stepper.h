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
#pragma once

#include "vocabulary.h"

namespace engine {

class Stepper {
 public:
  // What a byte is to the record's text.
  enum class Byte {
    Text,       // kept in the field, while it has room
    Dropped,    // no part of the text (a quote, having toggled quoting)
    Separator,  // ends the field: the next byte is the next field's
    End,        // ends the record's text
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
    if (b == '\0') return Byte::End;
    if (b == '"') {
      quoted_ = !quoted_;
      return Byte::Dropped;
    }
    if (b == delimiter_ && split_) return quoted_ ? Byte::Text : Byte::Separator;
    if (b == '\n' || (raw_ && (b == ' ' || b == '\r'))) return Byte::Dropped;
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

}  // namespace engine
