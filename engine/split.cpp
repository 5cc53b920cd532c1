#include <cstddef>

#include "record.h"
#include "seqcheck.h"  // delspace and splitcsv, defined here
#include "stepper.h"

char* delspace(char* line) {
  char* out = line;
  for (const char* in = line; *in != engine::kZero; ++in)
    if (*in != engine::kBlank) *out++ = *in;
  *out = '\0';
  return line;
}

int splitcsv(int maxfields, const char* line, char fields[][100]) {
  return engine::splitfields(maxfields, line, fields, SEQ_DELIMITER);
}

// One pass through the reading rules (stepper.h), on a line that keeps
// its blanks and carriage returns.
int engine::splitfields(int maxfields, const char* line, char fields[][SEQ_FIELD_SIZE], char delimiter) {
  if (maxfields < 1) return 0;
  Stepper step(delimiter, false);
  int i = 0;  // field being filled
  int j = 0;  // write position in it
  for (const char* p = line;; ++p) {
    switch (step(*p)) {
      case Stepper::Byte::Text:
        if (j < Stepper::kKept) fields[i][j++] = *p;  // bytes past 99 are dropped
        break;
      case Stepper::Byte::Dropped:
      case Stepper::Byte::Held:  // never under these rules
        break;
      case Stepper::Byte::Separator:
        fields[i][j] = '\0';
        j = 0;
        if (++i == maxfields) return i;  // rest of the line ignored
        break;
      case Stepper::Byte::End:
        fields[i][j] = '\0';
        return i + 1;
    }
  }
}
