// What a Checker tells beside an answer, the fault's texts and the
// surprises, written out so that tests compare it and print it readably.
#pragma once

#include <string>
#include <string_view>

#include "checker.h"
#include "keytables.h"

namespace testing_support {

// The fault's texts: "base > record" for each key after SEQ_ORDER and
// SEQ_DUPLICATE, keys separated by " | "; the fields after SEQ_SHORT,
// separated by " | "; "" when it holds nothing.  Bytes as they are.
inline std::string faulttexts(const engine::Fault& f) {
  std::string s;
  for (int k = 0; k < f.nkeys; ++k)
    s += (k > 0 ? " | " : "") + std::string(f.basekey(k)) + " > " + std::string(f.key(k));
  for (int i = 0; i < f.fields.count; ++i) s += (i > 0 ? " | " : "") + std::string(f.fields[i]);
  return s;
}

// The surprises in use: "nonumber k1 2 first 3", "morethan k1 2 first 4
// [10,5]" (with the first text) and "cutequal k1 at 5" for
// each key that has them, in key order, then "zeroended 2 first 4",
// "emptylines 2 first 3", "endmark 7" and "openquote 3"; "" when there are none.
inline std::string surprisetexts(const engine::Surprises& s) {
  std::string out;
  // A first record's line where the standard rules set one other than its number.
  const auto line = [](long long record, long long l) {
    return l != 0 && l != record ? " (line " + std::to_string(l) + ")" : std::string();
  };
  for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
    if (s.nonumber[k] != 0)
      out += "nonumber k" + std::to_string(k + 1) + " " + std::to_string(s.nonumber[k]) + " first " +
             std::to_string(s.firstnonumber[k]) + line(s.firstnonumber[k], s.nonumberline[k]) + "; ";
    if (s.morethan[k] != 0)
      out += "morethan k" + std::to_string(k + 1) + " " + std::to_string(s.morethan[k]) + " first " +
             std::to_string(s.firstmorethan[k]) + line(s.firstmorethan[k], s.morethanline[k]) + " [" +
             s.firstmoretext[k] + "]; ";
    if (s.firstcutequal[k] != 0) out += "cutequal k" + std::to_string(k + 1) + " at " + std::to_string(s.firstcutequal[k]) + "; ";
  }
  if (s.zeroended != 0)
    out += "zeroended " + std::to_string(s.zeroended) + " first " + std::to_string(s.firstzeroended) +
           line(s.firstzeroended, s.zeroendedline) + "; ";
  if (s.emptylines != 0)
    out += "emptylines " + std::to_string(s.emptylines) + " first " + std::to_string(s.firstemptyline) + "; ";
  if (s.endmark != 0) out += "endmark " + std::to_string(s.endmark) + "; ";
  if (s.firstopenquote != 0) out += "openquote " + std::to_string(s.firstopenquote) + "; ";
  return out;
}

// The keys of the first and of the last record cut so far:
// "first 2 [a | 1] last 5 [c | 3]", "-" for none; the line a record starts
// on where it is not its number: "last 5 (line 7) [c | 3]".
inline std::string edgetexts(const engine::Checker& c) {
  const auto keys = [](const engine::RecordKeys* r) {
    if (r == nullptr) return std::string("-");
    std::string s = std::to_string(r->record);
    if (r->line != r->record) s += " (line " + std::to_string(r->line) + ")";
    s += " [";
    for (int k = 0; k < r->nkeys; ++k) s += (k > 0 ? " | " : "") + std::string(r->key(k));
    return s + "]";
  };
  return "first " + keys(c.firstkeys()) + " last " + keys(c.lastkeys());
}

// The answer `r` of a call of `c` and all it tells beside it.
inline std::string told(const engine::Checker& c, const SeqResult& r) {
  return "{" + std::to_string(r.code) + ", " + std::to_string(r.records) + ", " + std::to_string(r.position) +
         "} fault [" + faulttexts(c.fault()) + "] surprises [" + surprisetexts(c.surprises()) + "]";
}

}  // namespace testing_support
