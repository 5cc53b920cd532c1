// The key table: up to ten sort keys, as the window's key commands define
// them, and the check they describe.  One object, owned by its user (the
// window's form).
#pragma once

#include <string>

#include "description.h"
#include "seqcheck.h"

struct KeyTable {
  int keyctr = 1;                      // number of defined keys; keys 1..keyctr live in slots 0..keyctr-1
  int keyidx = 0;                      // slot of the key that the last key command worked on
  int keyptr[SEQ_MAX_KEYS] = {};       // per slot: 0-based field index (key position - 1)
  engine::Attr attr[SEQ_MAX_KEYS] = {};    // per slot: CHARACTER or NUMERIC
  engine::Order order[SEQ_MAX_KEYS] = {};  // per slot: ascending or descending

  // A new table is in the initial state (keyinit).
  KeyTable() { keyinit(); }

  // Initial state: one key, every slot on field 1, CHARACTER, ascending.
  void keyinit();

  // The label text of slot `slot`: "Key%d=%d %s %s" with the key number, the
  // key position, "CHARACTER" or "NUMERIC  " and "ASCENDING" or "DECENDING".
  std::string keylabel(int slot) const;

  // The check by the defined keys, slots 0..keyctr-1 in priority order:
  // comma-separated, no header, not unique (the caller sets the reading
  // options).
  engine::Description description() const;
};
