#include "record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bytes16.h"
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
  plan.commas = plan.last + 1 > plan.need - 1 ? plan.last + 1 : plan.need - 1;
  return true;
}

namespace {

// Fills what the cutters leave: keys that share a field, and numbers.
// from[k], when given, is where the text of key k was cut from, for each
// key that is the first on its field (bytes that were not just written are
// quicker to read back); else the slots are read.
void finishkeys(const KeyPlan& plan, KeySet& out, const char* const from[]) {
  for (int k = 0; k < plan.nkeys; ++k) {
    const int first = plan.same[k] >= 0 ? plan.same[k] : k;
    if (first != k) {
      std::memcpy(out.text[k], out.text[first], kFieldSize);
      out.len[k] = out.len[first];
    }
    if (plan.numeric[k]) {
      const char* text = from != nullptr ? from[first] : out.text[first];
      if (!plaindecimal(text, out.len[k], &out.num[k])) out.num[k] = keynum(out.text[k]);
    }
  }
}

// The usual record: the commas that plan.commas asks for all lie in the
// first 64 bytes, with no quote or zero byte before the last of them and no
// blank or line feed inside a key field.  Then the commas alone say where
// each field lies, and each key is one copy.  Looks at 16 bytes at a time
// and only as far as the last comma needed.  Returns 0 when the record is
// not like that, having perhaps written some keys; the general cutter then
// writes them all again.
int cutwindow(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  std::uint64_t stops = 0, drops = 0;  // bytes seen so far
  int field = 0, start = 0;            // the field being looked for and where it starts
  const char* from[kMaxKeys];
  for (int g = 0; g < 64 && static_cast<std::size_t>(g) < len; g += 16) {
    const Bytes16 v = load16(rec + g);
    unsigned commas = eqmask(v, ',');
    if (len - static_cast<std::size_t>(g) < 16) commas &= (1u << (len - static_cast<std::size_t>(g))) - 1;
    stops |= std::uint64_t{eqmask(v, '"') | eqmask(v, '\0')} << g;
    drops |= std::uint64_t{eqmask(v, ' ') | eqmask(v, '\n')} << g;
    for (; commas != 0; commas &= commas - 1) {
      const int comma = g + std::countr_zero(commas);
      if (const int k = plan.want[field]; k >= 0) {
        const std::uint64_t inside = ((std::uint64_t{1} << comma) - 1) & ~((std::uint64_t{1} << start) - 1);
        if ((drops & inside) != 0) return 0;
        from[k] = rec + start;
        char* dst = out.text[k];
        for (int o = 0; o < comma - start; o += 16) store16(dst + o, load16(rec + start + o));
        dst[comma - start] = '\0';
        out.len[k] = static_cast<unsigned char>(comma - start);
      }
      start = comma + 1;
      if (++field == plan.commas) {
        if ((stops & ((std::uint64_t{1} << comma) - 1)) != 0) return 0;
        finishkeys(plan, out, from);
        return field + 1;
      }
    }
  }
  return 0;
}

}  // namespace

int cutkeys(const char* rec, std::size_t len, const KeyPlan& plan, KeySet& out) {
  if (plan.nkeys == 0) return 0;
  if (const int n = cutwindow(rec, len, plan, out); n > 0) return n;
  const char* p = rec;
  const char* const end = rec + len;
  int field = 0;
  bool quoted = false;
  int k = plan.want[0];
  char* dst = k >= 0 ? out.text[k] : nullptr;  // where field's text goes, if it is a key
  int j = 0;
  for (;;) {
    // Sixteen bytes at a time, up to the first one that matters: in a key
    // field a comma, quote, blank, line feed or zero byte; elsewhere only a
    // comma, quote or zero byte.  The end of the record stops the run too.
    const std::size_t avail = static_cast<std::size_t>(end - p);
    if (avail == 0) break;
    const Bytes16 v = load16(p);  // past the end of the record too: masked below
    unsigned stop = eqmask(v, ',') | eqmask(v, '"') | eqmask(v, '\0');
    if (dst != nullptr) stop |= eqmask(v, ' ') | eqmask(v, '\n');
    if (avail < 16) stop |= 1u << avail;
    const int run = stop == 0 ? 16 : std::countr_zero(stop);
    if (dst != nullptr) {
      store16(dst + j, v);  // the slot has room for 16 bytes past any j <= 99
      j = std::min(j + run, kFieldSize - 1);
    }
    p += run;
    if (stop == 0) continue;
    if (p == end || *p == '\0') break;  // the record's text ends here
    const char b = *p++;
    if (b == ',' && !quoted) {
      if (dst != nullptr) { dst[j] = '\0'; out.len[k] = static_cast<unsigned char>(j); }
      if (++field == kMaxFields) break;
      // Every key field is cut and the record has enough fields: done.
      if (field > plan.last && field >= plan.need - 1) {
        finishkeys(plan, out, nullptr);
        return field + 1;
      }
      k = plan.want[field];
      dst = k >= 0 ? out.text[k] : nullptr;
      j = 0;
    } else if (b == '"') {
      quoted = !quoted;
    } else if (b == ',' && dst != nullptr && j < kFieldSize - 1) {
      dst[j++] = b;  // a quoted comma is text
    }
    // blanks and line feeds are dropped
  }
  int n = kMaxFields;  // the comma after the last field that is kept
  if (field < kMaxFields) {
    if (dst != nullptr) { dst[j] = '\0'; out.len[k] = static_cast<unsigned char>(j); }
    n = field + 1;
  }
  if (n < plan.need) return n;
  finishkeys(plan, out, nullptr);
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

}  // namespace engine
