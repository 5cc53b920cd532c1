#include "compared.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "checker.h"

#include "wording.h"

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a valid
// one (no overlong form, no surrogate, nothing past U+10FFFF) for a
// character that can be shown, not a control character; 0 otherwise.
std::size_t showable(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n == 0 || text.size() < n) return 0;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return c <= 0x9F ? 0 : n;  // the C1 controls
}

// A text as the window's line shows it: characters that can be shown, as
// valid UTF-8 holds them, as they are (a backslash too, in a font that
// draws it as one); every other byte as \xHH; an empty text as "".
std::string readable(std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string s;
  while (!text.empty()) {
    if (const std::size_t n = showable(text); n > 0) {
      s.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    static const char hex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(text[0]);
    s += "\\x";
    s += hex[byte >> 4];
    s += hex[byte & 15];
    text.remove_prefix(1);
  }
  return s;
}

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
             cli::attrname(k.attr) + ", " + (k.order == engine::Order::Descending ? "DECENDING" : "ASCENDING") +
             "): " + readable(f.key(r.position - 1)) + " after " + readable(f.basekey(r.position - 1));
    }
    case SEQ_DUPLICATE: {
      std::vector<std::string> keys, base;
      for (int k = 0; k < f.nkeys; ++k) {
        keys.push_back(readable(f.key(k)));
        base.push_back(readable(f.basekey(k)));
      }
      return "duplicate by every key: " + joined(keys, ", ") + " after " + joined(base, ", ");
    }
    case SEQ_SHORT: {
      std::vector<std::string> fields;
      for (int i = 0; i < f.fields.count; ++i) fields.push_back(readable(f.fields[i]));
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

std::vector<std::string> headerfields(const std::string& path, const engine::Description& d) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  // A key on the last field a record may have: the first line is short for
  // it, and its fields are the fault's.
  engine::Description probe;
  probe.delimiter = d.delimiter;
  probe.rules = d.rules;
  probe.key(SEQ_MAX_FIELDS - 1);
  // One line is wanted: small reads, and no parts read on other threads.
  engine::Checker checker(64 * 1024, engine::bestsimd(), engine::Split{.part = 0});
  const SeqResult r = checker.run(path.c_str(), SEQ_START, probe);
  std::vector<std::string> fields;
  if (r.code == SEQ_SHORT && r.records == 1)
    for (int i = 0; i < checker.fault().fields.count; ++i) fields.push_back(readable(checker.fault().fields[i]));
  checker.reset();
  return fields;
}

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
