#include "keytable.h"

#include <cstdio>

int keyctr = 0;
int keyidx = 0;
int keyptr[SEQ_MAX_KEYS];
int attr[SEQ_MAX_KEYS];
int order[SEQ_MAX_KEYS];

void keyinit() {
  keyctr = 1;
  keyidx = 0;
  for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
    keyptr[k] = 0;
    attr[k] = 0;
    order[k] = 1;
  }
}

std::string keylabel(int slot) {
  char text[64];
  std::snprintf(text, sizeof text, "Key%d=%d %s %s", slot + 1, keyptr[slot] + 1,
                attr[slot] == 0 ? "CHARACTER" : "NUMERIC  ",
                order[slot] == 1 ? "ASCENDING" : "DECENDING");
  return text;
}
