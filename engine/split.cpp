#include <cstddef>

#include "record.h"
#include "seqcheck.h"

char* delspace(char* line) {
  char* out = line;
  for (const char* in = line; *in != '\0'; ++in)
    if (*in != ' ') *out++ = *in;
  *out = '\0';
  return line;
}

int splitcsv(int maxfields, const char* line, char fields[][100]) {
  return engine::splitfields(maxfields, line, fields, SEQ_DELIMITER);
}

// One pass, one state bit.  Quotes toggle wherever they stand and vanish;
// delimiters split only outside quotes; line feeds vanish; there is no escape.
int engine::splitfields(int maxfields, const char* line, char fields[][SEQ_FIELD_SIZE], char delimiter) {
  if (maxfields < 1) return 0;
  int i = 0;          // field being filled
  int j = 0;          // write position in it
  bool quoted = false;
  for (const char* p = line;; ++p) {
    const char b = *p;
    if (b == '\0' || (b == delimiter && !quoted)) {  // end of field i
      fields[i][j] = '\0';
      if (b == '\0') return i + 1;
      j = 0;
      if (++i == maxfields) return i;           // rest of the line ignored
    } else if (b == '\n') {
      // dropped
    } else if (b == '"') {
      quoted = !quoted;                         // toggles, never stored
    } else if (j < 99) {
      fields[i][j++] = b;                       // bytes past 99 are dropped
    }
  }
}
