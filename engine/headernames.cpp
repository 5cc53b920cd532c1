#include "headernames.h"

namespace engine {

namespace {

// A key on the last field a record may have: the header line is too short
// for it, and its fields are the fault's.
Description headerprobe(const Description& d) {
  Description probe;
  probe.delimiter = d.delimiter;
  probe.rules = d.rules;
  probe.escape = d.escape;
  probe.key(SEQ_MAX_FIELDS - 1);
  return probe;
}

}  // namespace

HeaderNames readheader(Checker& checker, int fd, const std::vector<std::string>& names, Description& d,
                       SeqResult& r) {
  HeaderNames h;
  r = checker.run(fd, SEQ_START, headerprobe(d));
  if (r.code == SEQ_SHORT && r.records == 1) {
    const FieldSet& header = checker.fault().fields;
    for (int k = 0; k < d.nkeys; ++k) {
      const std::string& name = k < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(k)] : std::string();
      if (name.empty()) continue;
      int at = -1, count = 0;
      for (int i = 0; i < header.count; ++i)
        if (header[i] == name && count++ == 0) at = i;
      if (count == 1) {
        d.keys[k].field = at;
        continue;
      }
      h.outcome = count == 0 ? HeaderNames::Missing : HeaderNames::Twice;
      h.key = k;
      for (int i = 0; i < header.count; ++i) h.fields.emplace_back(header[i]);
      return h;
    }
    h.outcome = HeaderNames::Found;
    return h;
  }
  // The header had a field for the probe's key: the check read on by the
  // probe, never by the keys asked for, whatever it answered.
  if (r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE || r.code == SEQ_SHORT || r.records > 1)
    h.outcome = HeaderNames::TooWide;
  return h;
}

}  // namespace engine
