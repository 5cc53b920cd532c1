// seqcheck(): the C face of the check, over a Checker of its own.  The face's
// ints become a Description here (keytable) and nowhere else.
#include "seqcheck.h"

#include "checker.h"
#include "description.h"

int seqcheck(const char* path, int mode, int nkeys, const int keyptr[], const int attr[],
             const int order[], long long* records, int* position) {
  // The check that one call continues from another, for the whole process:
  // the face keeps no handle of its own to pass between calls.
  static engine::Checker checker;
  const SeqResult r = checker.run(path, mode, engine::keytable(nkeys, keyptr, attr, order));
  if (records != nullptr) *records = r.records;
  if (position != nullptr) *position = r.position;
  return r.code;
}
