#include "compared.h"

#include <vector>

#include "wording.h"

namespace {

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i > 0 ? between : "") + parts[i];
  return s;
}

// What the check found where it stopped, or "".
std::string stopline(int mode, const char* path, const engine::Description& d, const SeqResult& r,
                     const engine::Fault& f, const std::string& why) {
  switch (r.code) {
    case SEQ_ORDER: {
      const engine::Description::Key& k = d.keys[r.position - 1];
      return "key " + std::to_string(r.position) + " (field " + std::to_string(k.field + 1) + ", " +
             (k.attr == engine::Attr::Numeric ? "NUMERIC" : "CHARACTER") + ", " + (k.order == engine::Order::Descending ? "DECENDING" : "ASCENDING") +
             "): " + cli::shown(f.key(r.position - 1)) + " after " + cli::shown(f.basekey(r.position - 1));
    }
    case SEQ_DUPLICATE: {
      std::vector<std::string> keys, base;
      for (int k = 0; k < f.nkeys; ++k) {
        keys.push_back(cli::shown(f.key(k)));
        base.push_back(cli::shown(f.basekey(k)));
      }
      return "duplicate by every key: " + joined(keys, ", ") + " after " + joined(base, ", ");
    }
    case SEQ_SHORT: {
      std::vector<std::string> fields;
      for (int i = 0; i < f.fields.count; ++i) fields.push_back(cli::shown(f.fields[i]));
      const std::string head = "too short: " + std::to_string(r.position) + " " +
                               cli::plural(r.position, "field", "fields") + ", ";
      if (const int k = cli::lackingkey(d, r.position); k >= 0)
        return head + "key " + std::to_string(k + 1) + " needs field " + std::to_string(d.keys[k].field + 1) + ": " +
               joined(fields, ", ");
      return head + "fewer than " + std::to_string(d.nkeys) + " keys: " + joined(fields, ", ");
    }
    case SEQ_OPEN_ERROR: {
      if (mode != SEQ_START) return {};
      std::string reason = cli::whyunreadable(path);
      if (reason.empty()) reason = "not a regular file";  // a FIFO or a device, which the window does not read
      return reason;
    }
    case SEQ_READ_ERROR: return "read error: " + why;
    case SEQ_OPEN_QUOTE: return "a quote opened here is never closed";
    default: return {};
  }
}

}  // namespace

std::string comparedline(int mode, const char* path, const engine::Description& d, const SeqResult& r,
                         const engine::Fault& f, const engine::Surprises& s, const std::string& why) {
  std::vector<std::string> parts;
  if (std::string stop = stopline(mode, path, d, r, f, why); !stop.empty()) parts.push_back(std::move(stop));
  if (r.code == SEQ_COMPLETED || r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE) {
    for (const std::string& words : cli::surprisewords(d, s)) parts.push_back("warning: " + words);
    if (std::string hint = cli::openquotewords(s, "STANDARD CSV"); !hint.empty()) parts.push_back("hint: " + hint);
  }
  return joined(parts, "; ");
}
