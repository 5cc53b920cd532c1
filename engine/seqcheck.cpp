#include "seqcheck.h"

#include <cstring>
#include <unistd.h>
#include <utility>

#include "check.h"
#include "reader.h"
#include "record.h"

namespace engine {

namespace {

// The state of one check.  Lives for the whole run; fixed buffers only.
struct CheckState {
  int infile = -1;                 // open input, or -1
  bool completed = false;          // the last check reached the end of its input
  BlockReader block;               // fast path
  ByteReader bytes;                // plain path
  char linebuf[kMaxRecord + 1];    // plain path: the record being split
  char fields[kMaxFields][kFieldSize];
  KeySet keysets[2];
  KeySet* prevkey = &keysets[0];   // the comparison base
  KeySet* curkey = &keysets[1];    // the record being compared
  long long reccnt = 0;
  bool firstrec = true;            // the next record becomes the base
};

CheckState faststate;
CheckState plainstate;

void closeinput(CheckState& st) {
  if (st.infile >= 0) ::close(st.infile);
  st.infile = -1;
}

int run(CheckState& st, Path path, const char* filename, int mode, int nkeys, const int keyptr[],
        const int attr[], const int order[], long long* records, int* position) {
  long long dummyrecords = 0;
  int dummyposition = 0;
  if (records == nullptr) records = &dummyrecords;
  if (position == nullptr) position = &dummyposition;

  KeyPlan plan;
  if ((mode != 1 && mode != 2) || !makeplan(nkeys, keyptr, attr, order, plan)) {
    *records = 0;
    *position = 0;
    return SEQ_BAD_KEYS;
  }

  if (mode == 1) {
    closeinput(st);
    st.completed = false;
    std::memset(st.fields, 0, sizeof st.fields);
    *records = 0;
    st.infile = openregular(filename);
    if (st.infile < 0) {
      *position = 0;
      return SEQ_OPEN_ERROR;
    }
    st.block.attach(st.infile);
    st.bytes.attach(st.infile);
    st.reccnt = 0;
  } else if (st.infile < 0) {
    // Nothing open: either the last check ran to its end, which a continue
    // confirms without reading, or there is nothing to continue at all.
    *records = st.completed ? st.reccnt : 0;
    *position = 0;
    return st.completed ? SEQ_COMPLETED : SEQ_OPEN_ERROR;
  }
  st.firstrec = true;  // every call takes a new base

  for (;;) {
    int n = 0;
    Read r;
    if (path == Path::Fast) {
      const char* rec = nullptr;
      std::size_t len = 0;
      r = st.block.next(&rec, &len);
      if (r == Read::Record) n = cutkeys(rec, len, plan, *st.curkey);
    } else {
      std::size_t len = 0;
      r = st.bytes.next(st.linebuf, &len);
      if (r == Read::Record) n = cutkeysplain(st.linebuf, st.fields, plan, *st.curkey);
    }
    if (r != Read::Record) {
      closeinput(st);
      st.completed = r == Read::End;
      *records = st.reccnt;
      *position = 0;
      return r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR;
    }
    ++st.reccnt;

    if (n < plan.need) {
      st.firstrec = true;
      *records = st.reccnt;
      *position = n;
      return SEQ_SHORT;
    }
    if (st.firstrec) {
      std::swap(st.prevkey, st.curkey);
      st.firstrec = false;
      continue;
    }
    if (plan.nkeys > 0) {
      // Key by key while equal; the count is tested first, so that the last
      // key's answer takes no branch until it is known to be a fault.
      int k = 0;
      Verdict v = comparekey(plan, 0, *st.prevkey, *st.curkey);
      while (k + 1 < plan.nkeys && v == Verdict::Equal) v = comparekey(plan, ++k, *st.prevkey, *st.curkey);
      if (v == Verdict::OutOfOrder) {
        st.firstrec = true;
        *records = st.reccnt;
        *position = k + 1;
        return SEQ_ORDER;
      }
    }
    std::swap(st.prevkey, st.curkey);  // this record is the next base
  }
}

}  // namespace

int seqcheckpath(Path path, const char* filename, int mode, int nkeys, const int keyptr[],
                 const int attr[], const int order[], long long* records, int* position) {
  CheckState& st = path == Path::Fast ? faststate : plainstate;
  return run(st, path, filename, mode, nkeys, keyptr, attr, order, records, position);
}

}  // namespace engine

int seqcheck(const char* path, int mode, int nkeys, const int keyptr[], const int attr[],
             const int order[], long long* records, int* position) {
  return engine::seqcheckpath(engine::Path::Fast, path, mode, nkeys, keyptr, attr, order, records,
                              position);
}
