// The keys of a record kept past its check, as plain data.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "vocabulary.h"

namespace engine {

// The keys of one record as the check cut them: by the check's own rules
// blanks, quotes and carriage returns dropped, each kept to its first
// SEQ_FIELD_SIZE - 1 bytes; by the standard rules each whole, a key longer
// than that in spill[k] (text[k] then holds its first bytes).  key(k) is
// the key as compared, whichever rules cut it.  `line` is the line on which
// the record starts: by the check's own rules a record is a line, and it
// equals `record`.  Copied as it is.
struct RecordKeys {
  long long record = 0;  // its record number, counted as the check counts them; 0 when made from texts
  long long line = 0;    // the line on which it starts; 0 when made from texts
  int nkeys = 0;         // 0..SEQ_MAX_KEYS
  unsigned char len[SEQ_MAX_KEYS] = {};
  char text[SEQ_MAX_KEYS][SEQ_FIELD_SIZE] = {};
  std::string spill[SEQ_MAX_KEYS];  // empty but for a key longer than text[k] holds

  std::string_view key(int k) const { return spill[k].empty() ? std::string_view{text[k], len[k]} : spill[k]; }

  // Keys from plain texts (keys that came from elsewhere, another process
  // say): the first SEQ_MAX_KEYS of `texts`, each whole, as the standard
  // rules keep a key (one longer than text[k] holds in spill[k]).  Nothing
  // is dropped from them: they are taken as already cut, as key() gave them.
  static RecordKeys of(std::span<const std::string_view> texts, long long record = 0, long long line = 0) {
    RecordKeys r;
    r.record = record;
    r.line = line;
    for (const std::string_view t : texts) {
      if (r.nkeys == SEQ_MAX_KEYS) break;
      const std::size_t n = t.size() < SEQ_FIELD_SIZE - 1 ? t.size() : SEQ_FIELD_SIZE - 1;
      if (n > 0) std::memcpy(r.text[r.nkeys], t.data(), n);
      r.text[r.nkeys][n] = '\0';
      if (n < t.size()) r.spill[r.nkeys] = t;
      r.len[r.nkeys++] = static_cast<unsigned char>(n);
    }
    return r;
  }

  // Equal when they hold the same keys; the record and line play no part.
  friend bool operator==(const RecordKeys& a, const RecordKeys& b) {
    if (a.nkeys != b.nkeys) return false;
    for (int k = 0; k < a.nkeys; ++k)
      if (a.key(k) != b.key(k)) return false;
    return true;
  }
};

}  // namespace engine
