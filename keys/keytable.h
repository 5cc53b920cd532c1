// The key table: up to ten sort keys, one process-wide instance.
#pragma once

#include <string>

#include "seqcheck.h"

extern int keyctr;               // number of defined keys; keys 1..keyctr live in slots 0..keyctr-1
extern int keyidx;               // slot of the key that the last key command worked on
extern int keyptr[SEQ_MAX_KEYS];    // per slot: 0-based field index (key position - 1)
extern int attr[SEQ_MAX_KEYS];      // per slot: 0 CHARACTER, 1 NUMERIC
extern int order[SEQ_MAX_KEYS];     // per slot: 1 ascending, -1 descending

// Initial state: one key, every slot on field 1, CHARACTER, ascending.
void keyinit();

// The label text of slot `slot`: "Key%d=%d %s %s" with the key number, the
// key position, "CHARACTER" or "NUMERIC  " and "ASCENDING" or "DECENDING".
std::string keylabel(int slot);
