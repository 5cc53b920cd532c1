// The records' checksum against a plain model of what a record's bytes
// are, and its split against one pass: the text fed in pieces of any size,
// and an in-memory file summed in parts on threads, give the tally of the
// model, which takes the records one byte at a time; so does the text
// gzip'd and summed in a check's own read (Checker::sumwith), the check
// stopping at its first fault or reading on through every fault, the sum
// reading on to the end.
// Input: one byte of options (bit 0 the standard rules of CSV, bit 1 a
// header, bit 2 the semicolon as delimiter, bit 3 the backslash as escape
// under CSV, bit 4 the check reads on through every fault), one byte for the parts (1..8), one for the size of the
// pieces (1..256), then the text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker.h"
#include "checksum.h"
#include "input.h"
#include "source.h"
#include "zlibgzip.h"

namespace {

// The records of `text` the simplest way: past a byte-order mark at the
// start, each record's bytes collected up to its line end (by the standard
// rules the first line feed outside quotes, as the stepper steps byte by
// byte), without the line feed and one carriage return before it; a last
// record without a line feed ends at the end, a carriage return last
// dropped.  Empty records are no records by the standard rules, nor a last
// empty one by either; the first is passed over with a header.
engine::Tally model(const std::string& all, const engine::SumRules& rules) {
  const std::string text = all.rfind("\xEF\xBB\xBF", 0) == 0 ? all.substr(3) : all;
  std::vector<std::string> records;
  std::string rec;
  bool open = false;
  engine::StandardStepper step(rules.delimiter, rules.escape);
  const auto end = [&](bool last) {
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    if (!rec.empty() || (!last && rules.rules == engine::Rules::Own)) records.push_back(rec);
    rec.clear();
    open = false;
  };
  for (const char c : text) {
    const bool inside = rules.rules == engine::Rules::Standard && step.quoted();
    if (rules.rules == engine::Rules::Standard) step(c);
    if (c == '\n' && !inside) {
      end(false);
      continue;
    }
    rec += c;
    open = true;
  }
  if (open) end(true);
  engine::Tally t;
  for (std::size_t i = rules.header && !records.empty() ? 1 : 0; i < records.size(); ++i) {
    ++t.records;
    t.sum += XXH3_64bits(records[i].data(), records[i].size());
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t options = in.byte();
  engine::SumRules rules;
  rules.rules = (options & 1) != 0 ? engine::Rules::Standard : engine::Rules::Own;
  rules.header = (options & 2) != 0;
  rules.delimiter = (options & 4) != 0 ? ';' : ',';
  rules.escape = rules.rules == engine::Rules::Standard && (options & 8) != 0 ? '\\' : '\0';
  const int parts = 1 + in.byte() % 8;
  const std::size_t piece = 1 + in.byte();
  const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());

  const engine::Tally want = model(text, rules);
  engine::RecordSum whole(rules);
  whole.feed(text.data(), text.size());
  fuzz::require(whole.finish() == want, "the text summed whole sums as the model");
  engine::RecordSum pieces(rules);
  for (std::size_t at = 0; at < text.size(); at += piece)
    pieces.feed(text.data() + at, std::min(piece, text.size() - at));
  fuzz::require(pieces.finish() == want, "the text summed in pieces sums as the model");

  // The text gzip'd, checked by its first field, and summed as the check
  // reads it and on past where it stops.
  static fuzz::MemFile packed;
  const std::string gz = fuzz::gzip(in.rest(), in.left());
  packed.set(reinterpret_cast<const std::uint8_t*>(gz.data()), gz.size());
  static engine::Checker checker;
  engine::Description d;
  d.key(0);
  d.rules = rules.rules;
  d.header = rules.header;
  d.delimiter = rules.delimiter;
  d.escape = rules.escape;
  checker.sumwith(rules);
  SeqResult got = checker.run(packed.fd(), SEQ_START, d);
  while ((options & 16) != 0 && (got.code == SEQ_ORDER || got.code == SEQ_SHORT || got.code == SEQ_DUPLICATE))
    got = checker.run(packed.fd(), SEQ_CONTINUE, d);
  const std::optional<engine::SumResult> fused = checker.takesum();
  fuzz::require(fused.has_value() && fused->complete, "the check's own read sums its text to the end");
  fuzz::require(fused->tally == want, "the check's own read sums as the model");

  // An in-memory file, in up to `parts` parts of a byte at least; unless
  // its first bytes are a compressed format's, which it is then read as.
  static fuzz::MemFile file;  // one for every run: a descriptor is kept open
  file.set(in.rest(), in.left());
  if (input::open(file.fd())->kind() != input::Kind::Regular) return 0;
  const engine::SumResult r = engine::sumfd(file.fd(), rules, parts, nullptr, 1);
  fuzz::require(r.complete, "an in-memory file is read to its end");
  fuzz::require(r.tally == want, "a file summed in parts sums as the model");
  return 0;
}
