// Key tables and check results as the engine tests write them.
#pragma once

#include <initializer_list>
#include <ostream>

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

// A key table as the window hands it to the engine.
struct Table {
  int n = 0;
  int ptr[SEQ_MAX_KEYS] = {}, attr[SEQ_MAX_KEYS] = {}, order[SEQ_MAX_KEYS] = {};
  Table(std::initializer_list<Key> keys) {
    for (const Key& k : keys) {
      ptr[n] = k.position - 1;
      attr[n] = k.numeric ? 1 : 0;
      order[n] = k.descending ? -1 : 1;
      ++n;
    }
  }
};

}  // namespace testing_support

// Printed by GoogleTest when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const SeqResult& r) {
  return os << "{code " << r.code << ", records " << r.records << ", position " << r.position << "}";
}
