#include "seam.h"

#include "record.h"

namespace engine {

namespace {

// The keys of `r` in a key slot each, for comparekey(): no shape, so that
// every NUMERIC key is read as a number, as the plain path reads it.
void slotted(const RecordKeys& r, KeySet& out) {
  for (int k = 0; k < r.nkeys; ++k) {
    std::memset(out.text[k], 0, sizeof out.text[k]);
    std::memcpy(out.text[k], r.text[k], r.len[k]);
    out.len[k] = r.len[k];
    out.spill[k].assign(r.spill[k]);
    out.shape[k] = 0;
  }
  out.numbered = 0;
  out.flags = 0;
}

}  // namespace

SeqResult compareseam(const Description& d, const RecordKeys& before, const RecordKeys& after) {
  KeyPlan plan;
  if (!makeplan(d, plan) || before.nkeys != d.nkeys || after.nkeys != d.nkeys) return {SEQ_BAD_KEYS, 0, 0};
  KeySet keys[2];
  slotted(before, keys[0]);
  slotted(after, keys[1]);
  KeySet* prev = &keys[0];
  KeySet* cur = &keys[1];
  bool first = false;
  int position = 0;
  // Every key is there: the record has the fields the plan needs.
  const Step s = step(plan, plan.need, prev, cur, first, &position);
  return {static_cast<int>(s), 0, s == Step::Next ? 0 : position};
}

SeqResult Seams::first(const Description& d, const RecordKeys& first) const {
  if (!last_) return {SEQ_COMPLETED, first.record, 0};
  const SeqResult r = compareseam(d, *last_, first);
  return {r.code, first.record, r.position};
}

void Seams::end(Ended ended, long long records, long long firstrecord, long long lastfault, const RecordKeys* last,
                std::string_view file) {
  if (ended != Ended::Whole || (lastfault != 0 && lastfault == records)) {
    last_.reset();
  } else if (records >= firstrecord) {
    if (last != nullptr) last_ = *last;
    else last_.reset();
    file_ = file;
  }
}

}  // namespace engine
