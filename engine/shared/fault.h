// What a check compared where it stopped at a fault: the texts behind the
// answer, for a caller that shows them.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary.h"

namespace engine {

// The fields of one record as cut: blanks, quotes, carriage returns and line
// feeds dropped (by the standard rules, each field's text as those rules
// read it, zero bytes in it included), each field kept to its first
// SEQ_FIELD_SIZE - 1 bytes, at most SEQ_MAX_FIELDS of them.  text[i] is
// zero-terminated; len[i] is its length.
struct FieldSet {
  int count = 0;
  unsigned char len[SEQ_MAX_FIELDS] = {};
  char text[SEQ_MAX_FIELDS][SEQ_FIELD_SIZE];
  std::string_view operator[](int i) const { return {text[i], len[i]}; }
};

// The texts of a fault, copied once when the fault is answered.  What it
// holds depends on the answer of the call that filled it:
//   SEQ_ORDER, SEQ_DUPLICATE  nkeys is the number of keys; basekey(k) and
//                  key(k) are key k of the base and of the record at fault,
//                  for every key, as compared: by the check's own rules
//                  blanks, quotes and carriage returns dropped, kept to 99
//                  bytes; by the standard rules whole, whatever their
//                  length (base[k] and keys[k] then hold the first 99
//                  bytes of a longer one).  fields.count is 0.
//   SEQ_SHORT      fields holds every field of the record at fault as cut;
//                  fields.count is its number of fields (the answer's
//                  position).  nkeys is 0.
//   anything else  code is SEQ_COMPLETED, nkeys and fields.count are 0.
struct Fault {
  int code = SEQ_COMPLETED;  // SEQ_ORDER, SEQ_DUPLICATE or SEQ_SHORT, or SEQ_COMPLETED when empty
  int nkeys = 0;
  unsigned char baselen[SEQ_MAX_KEYS] = {};
  unsigned char keylen[SEQ_MAX_KEYS] = {};
  char base[SEQ_MAX_KEYS][SEQ_FIELD_SIZE];
  char keys[SEQ_MAX_KEYS][SEQ_FIELD_SIZE];
  FieldSet fields;
  // The whole texts of keys longer than base[k] and keys[k] hold (standard
  // rules only); empty for every other key.
  std::string longbase[SEQ_MAX_KEYS], longkey[SEQ_MAX_KEYS];

  std::string_view basekey(int k) const { return longbase[k].empty() ? std::string_view{base[k], baselen[k]} : longbase[k]; }
  std::string_view key(int k) const { return longkey[k].empty() ? std::string_view{keys[k], keylen[k]} : longkey[k]; }
  // Equal when they hold the same: the answer, and the texts it holds.
  friend bool operator==(const Fault& a, const Fault& b) {
    if (a.code != b.code || a.nkeys != b.nkeys || a.fields.count != b.fields.count) return false;
    for (int k = 0; k < a.nkeys; ++k)
      if (a.basekey(k) != b.basekey(k) || a.key(k) != b.key(k)) return false;
    for (int i = 0; i < a.fields.count; ++i)
      if (a.fields[i] != b.fields[i]) return false;
    return true;
  }
  void clear() {
    code = SEQ_COMPLETED;
    nkeys = 0;
    fields.count = 0;
  }
};

}  // namespace engine
