#include "record.h"

#include <cmath>
#include <cstring>

#include "numconv.h"
#include "seqcheck.h"

namespace engine {

bool makeplan(int nkeys, const int keyptr[], const int attr[], const int order[], KeyPlan& plan) {
  if (nkeys < 0 || nkeys > kMaxKeys) return false;
  if (nkeys > 0 && (keyptr == nullptr || attr == nullptr || order == nullptr)) return false;
  plan.nkeys = nkeys;
  plan.need = nkeys;
  plan.last = -1;
  for (int& w : plan.want) w = -1;
  for (int k = 0; k < nkeys; ++k) {
    const int f = keyptr[k];
    if (f < 0 || f >= kMaxFields) return false;
    plan.field[k] = f;
    plan.numeric[k] = attr[k] > 0;
    plan.order[k] = order[k];
    plan.same[k] = plan.want[f];
    if (plan.want[f] < 0) plan.want[f] = k;
    if (f > plan.last) plan.last = f;
    if (f + 1 > plan.need) plan.need = f + 1;
  }
  return true;
}

namespace {

// Fills what the cutters leave: lengths, shared fields, numbers.
void finishkeys(const KeyPlan& plan, KeySet& out) {
  for (int k = 0; k < plan.nkeys; ++k) {
    if (plan.same[k] >= 0) {
      std::memcpy(out.text[k], out.text[plan.same[k]], kFieldSize);
      out.len[k] = out.len[plan.same[k]];
    }
    if (plan.numeric[k]) out.num[k] = keynum(out.text[k]);
  }
}

}  // namespace

int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  if (plan.nkeys == 0) return 0;
  const char* p = rec;
  const char* const end = rec + len;
  int field = 0;
  bool quoted = false;
  int k = plan.want[0];
  char* dst = k >= 0 ? out.text[k] : nullptr;
  int j = 0;
  for (; p != end; ++p) {
    const char b = *p;
    if (b == '\0') break;  // the record's text ends here
    if (b == ',' && !quoted) {
      if (dst != nullptr) { dst[j] = '\0'; out.len[k] = static_cast<unsigned char>(j); }
      if (++field == kMaxFields) break;
      // Every key field is cut and the record has enough fields: done.
      if (field > plan.last && field >= plan.need - 1) {
        finishkeys(plan, out);
        return field + 1;
      }
      k = plan.want[field];
      dst = k >= 0 ? out.text[k] : nullptr;
      j = 0;
      continue;
    }
    if (b == ' ' || b == '\n') continue;
    if (b == '"') { quoted = !quoted; continue; }
    if (dst != nullptr && j < kFieldSize - 1) dst[j++] = b;
  }
  int n = kMaxFields;  // the comma after the last field that is kept
  if (field < kMaxFields) {
    if (dst != nullptr) { dst[j] = '\0'; out.len[k] = static_cast<unsigned char>(j); }
    n = field + 1;
  }
  if (n < plan.need) return n;
  finishkeys(plan, out);
  return n;
}

int cutkeysplain(char* line, char fields[][kFieldSize], const KeyPlan& plan, KeySet& out) {
  delspace(line);
  const int n = splitcsv(kMaxFields, line, fields);
  if (n < plan.need) return n;
  for (int k = 0; k < plan.nkeys; ++k) {
    const char* f = fields[plan.field[k]];
    const std::size_t flen = std::strlen(f);
    std::memcpy(out.text[k], f, flen + 1);
    out.len[k] = static_cast<unsigned char>(flen);
    if (plan.numeric[k]) out.num[k] = keynum(out.text[k]);
  }
  return n;
}

Verdict comparekey(const KeyPlan& plan, int k, const KeySet& prev, const KeySet& cur) {
  const int order = plan.order[k];
  if (plan.numeric[k]) {
    const double p = prev.num[k], q = cur.num[k];
    if (std::isnan(p) || std::isnan(q)) return Verdict::InOrder;
    if (p == q) return Verdict::Equal;
    const bool before = order > 0 ? p < q : p > q;
    return before ? Verdict::InOrder : Verdict::OutOfOrder;
  }
  // Byte-wise, unsigned; a text that begins the other comes first.
  const int lp = prev.len[k], lq = cur.len[k];
  int c = std::memcmp(prev.text[k], cur.text[k], static_cast<std::size_t>(lp < lq ? lp : lq));
  if (c == 0) c = lp - lq;
  const int sign = (c > 0) - (c < 0);
  const int s = sign * ((order > 0) - (order < 0));
  if (s == 0) return Verdict::Equal;
  return s < 0 ? Verdict::InOrder : Verdict::OutOfOrder;
}

}  // namespace engine
