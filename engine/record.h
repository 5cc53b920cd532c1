// Turning one record into the values of its keys.
#pragma once

#include <cstddef>

namespace engine {

constexpr int kMaxKeys = 10;
constexpr int kMaxFields = 100;
constexpr int kFieldSize = 100;  // 99 bytes of text and the terminating zero

// The key values of one record.  text[k] is zero-terminated; num[k] is its
// number, filled for NUMERIC keys only.
struct KeySet {
  char text[kMaxKeys][kFieldSize];
  unsigned char len[kMaxKeys];
  double num[kMaxKeys];
};

// A key table prepared for cutting: what each field is wanted for.
struct KeyPlan {
  int nkeys = 0;
  int field[kMaxKeys] = {};    // the 0-based field of key k
  bool numeric[kMaxKeys] = {};
  int order[kMaxKeys] = {};
  int want[kMaxFields];        // first key on field i, or -1
  int same[kMaxKeys];          // an earlier key on the same field, or -1
  int need = 0;                // fields a record must have: max(nkeys, last key field + 1)
  int last = -1;               // highest key field
};

// Fills `plan` from a key table; false when the table cannot be used
// (nkeys outside 0..10, a field outside 0..99, null arrays).
bool makeplan(int nkeys, const int keyptr[], const int attr[], const int order[], KeyPlan& plan);

// Fast path: cuts the key values straight out of the record bytes
// rec[0..len) in one pass, stopping once every key field is cut and enough
// fields are seen.  Returns the record's field count when it is below
// plan.need (a short record; `out` is then undefined), otherwise some count
// of at least plan.need.
int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out);

// Plain path: `line` (zero-terminated, changed in place) through delspace
// and splitcsv into `fields`, then the key values copied out.  Same contract
// as cutkeys.
int cutkeysplain(char* line, char fields[][kFieldSize], const KeyPlan& plan, KeySet& out);

// How a record's key values stand against the base's.
enum class Verdict { InOrder, Equal, OutOfOrder };

// Compares key k of `cur` with key k of the base `prev`.
Verdict comparekey(const KeyPlan& plan, int k, const KeySet& prev, const KeySet& cur);

}  // namespace engine
