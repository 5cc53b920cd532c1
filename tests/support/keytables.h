// Descriptions of checks and check results as the engine tests write them.
#pragma once

#include <initializer_list>
#include <ostream>

#include "description.h"
#include "seqcheck.h"

namespace testing_support {

// One key as a user defines it: 1-based position, attribute, order.  A bare
// number is an ascending CHARACTER key on that position.
struct Key {
  constexpr Key(int pos, bool num = false, bool desc = false)  // NOLINT: implicit on purpose
      : position(pos), numeric(num), descending(desc) {}
  int position;
  bool numeric;
  bool descending;
};

inline constexpr Key CHAR1{1}, NUM1{1, true}, NUM1DESC{1, true, true};

// How records are read, when not as the window reads them.
struct Reading {
  char delimiter = SEQ_DELIMITER;
  bool header = false;
  bool unique = false;
  engine::NumberFormat numbers = engine::kPointDecimal;
  engine::Rules rules = engine::Rules::Own;
};

// The Description of a check by `keys`, read as `reading` says.
inline engine::Description describe(std::initializer_list<Key> keys, Reading reading = {}) {
  engine::Description d;
  for (const Key& k : keys)
    d.key(k.position - 1, k.numeric ? engine::Attr::Numeric : engine::Attr::Character,
          k.descending ? engine::Order::Descending : engine::Order::Ascending);
  d.delimiter = reading.delimiter;
  d.header = reading.header;
  d.unique = reading.unique;
  d.numbers = reading.numbers;
  d.rules = reading.rules;
  return d;
}

}  // namespace testing_support

// Printed by GoogleTest when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const SeqResult& r) {
  return os << "{code " << r.code << ", records " << r.records << ", position " << r.position << "}";
}
