/*
 * Resets the key slots, words one for its label and passes the defined ones to a Description.
 */
#include "keytable.h"

#include <cstdio>

void KeyTable::keyinit() {
  keyctr = 1;
  keyidx = 0;
  // Slots past keyctr are reset too, because addkey exposes one without setting its values.
  for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
    keyptr[k] = 0;
    attr[k] = engine::Attr::Character;
    order[k] = engine::Order::Ascending;
  }
}

std::string KeyTable::keylabel(int slot) const {
  char text[64];
  // Slot 0 on field index 4, otherwise initial, gives "Key1=5 CHARACTER ASCENDING".
  std::snprintf(text, sizeof text, "Key%d=%d %s %s", slot + 1, keyptr[slot] + 1,
                attr[slot] == engine::Attr::Character ? "CHARACTER" : "NUMERIC  ",
                order[slot] == engine::Order::Ascending ? "ASCENDING" : "DECENDING");
  return text;
}

engine::Description KeyTable::description() const {
  engine::Description d;
  // With keyctr 0, no key is added.
  for (int k = 0; k < keyctr; ++k) d.key(keyptr[k], attr[k], order[k]);
  return d;
}
