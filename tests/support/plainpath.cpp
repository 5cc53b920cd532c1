#include "plainpath.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "seqcheck.h"
#include "stepper.h"

namespace plainpath {

void ByteReader::attach(int fd, const input::RawRead& read, unsigned long long size, unsigned long long from) {
  fd_ = fd;
  read_ = &read;
  size_ = size;
  error_ = 0;
  pos_ = have_ = 0;
  final_ = false;
  mark_ = false;
  consumed_ = from;
}

int ByteReader::getbyte() {
  if (pos_ == have_) {
    const long got = (*read_)(fd_, buf_, sizeof buf_, consumed_);
    if (got < 0) {
      error_ = engine::failreason(got);
      return -2;
    }
    if (got == 0) {
      error_ = engine::endreason(fd_, size_, consumed_);
      return error_ != 0 ? -2 : -1;
    }
    consumed_ += static_cast<unsigned long long>(got);
    pos_ = 0;
    have_ = static_cast<std::size_t>(got);
  }
  return buf_[pos_++];
}

int ByteReader::textbyte() {
  if (final_) return -1;
  const int c = getbyte();
  if (c == -1 || c == engine::kEndMark) {
    final_ = true;
    mark_ = c == engine::kEndMark;
    return -1;
  }
  return c;
}

engine::Read ByteReader::next(std::string& line) {
  line.clear();
  for (;;) {
    const int c = textbyte();
    if (c == -2) return engine::Read::Error;
    if (c == -1) break;
    if (c == engine::kReturn) continue;
    line.push_back(static_cast<char>(c));
    if (c == engine::kLineFeed) break;
  }
  return line.empty() ? engine::Read::End : engine::Read::Record;
}

engine::Read ByteReader::nextstandard(std::string& line, char delimiter, char escape) {
  line.clear();
  line_ = lines_ + 1;
  open_ = false;
  engine::StandardStepper step(delimiter, escape);
  for (;;) {
    const int c = textbyte();
    if (c == -2) return engine::Read::Error;
    if (c == -1) {
      open_ = step.quoted();
      break;
    }
    line.push_back(static_cast<char>(c));
    if (c == engine::kLineFeed) ++lines_;
    if (step(static_cast<char>(c)) == engine::Stepper::Byte::End) break;
  }
  return line.empty() ? engine::Read::End : engine::Read::Record;
}

int splitstandard(std::string_view record, char delimiter, std::vector<std::string>& fields, int maxfields, char escape) {
  fields.assign(1, std::string());
  engine::StandardStepper step(delimiter, escape);
  bool held = false;  // a carriage return that may end the record
  for (const char b : record) {
    const engine::Stepper::Byte what = step(b);
    if (held && what != engine::Stepper::Byte::End) fields.back().push_back(engine::kReturn);
    held = false;
    switch (what) {
      case engine::Stepper::Byte::Text: fields.back().push_back(b); break;
      case engine::Stepper::Byte::Held: held = true; break;
      case engine::Stepper::Byte::Dropped: break;
      case engine::Stepper::Byte::Separator:
        if (static_cast<int>(fields.size()) == maxfields) return maxfields;
        fields.emplace_back();
        break;
      case engine::Stepper::Byte::End: return static_cast<int>(fields.size());
    }
  }
  return static_cast<int>(fields.size());
}

namespace {

// The length of field `field` of the delspaced `line` as engine::splitfields() cuts
// it, before it keeps 99 bytes.
std::size_t fieldlength(const char* line, int field, char delimiter) {
  engine::Stepper step(delimiter, false);
  int i = 0;
  std::size_t j = 0;
  for (const char* p = line;; ++p) {
    const engine::Stepper::Byte b = step(*p);
    if (b == engine::Stepper::Byte::End || (b == engine::Stepper::Byte::Separator && i++ == field)) break;
    if (b == engine::Stepper::Byte::Text && i == field) ++j;
  }
  return j;
}

// A NUMERIC key's number as the plain path leaves it: NaN, not known to fit
// its double, so that the comparison of two numbers is always made by
// engine::comparenumbers() on their texts, digit by digit.
constexpr double kByText = std::numeric_limits<double>::quiet_NaN();

}  // namespace

int cutkeysplain(char* line, char fields[][SEQ_FIELD_SIZE], const engine::KeyPlan& plan, engine::KeySet& out) {
  delspace(line);
  const int n = engine::splitfields(SEQ_MAX_FIELDS, line, fields, plan.delimiter);
  if (n < plan.need) return n;
  unsigned flags = 0;
  for (int k = 0; k < plan.nkeys; ++k) {
    const char* f = fields[plan.field[k]];
    const std::size_t flen = std::strlen(f);
    std::memcpy(out.text[k], f, flen + 1);
    out.len[k] = static_cast<unsigned char>(flen);
    out.shape[k] = 0;
    if (flen == SEQ_FIELD_SIZE - 1 && fieldlength(line, plan.field[k], plan.delimiter) > flen) flags |= engine::cutbit(k);
    if (plan.numeric[k]) {
      out.num[k] = kByText;
      flags |= engine::unshapedbit(k);
    }
  }
  out.numbered = ~0u;
  out.fits = 0;
  out.flags = flags;
  return n;
}

int cutkeyswhole(const std::vector<std::string>& fields, int n, const engine::KeyPlan& plan, engine::KeySet& out) {
  if (n < plan.need) return n;
  unsigned flags = 0;
  for (int k = 0; k < plan.nkeys; ++k) {
    const std::string& f = fields[static_cast<std::size_t>(plan.field[k])];
    const std::size_t kept = std::min<std::size_t>(f.size(), SEQ_FIELD_SIZE - 1);
    std::memcpy(out.text[k], f.data(), kept);
    out.text[k][kept] = '\0';
    out.len[k] = static_cast<unsigned char>(kept);
    if (f.size() > kept) out.spill[k].assign(f);
    else out.spill[k].clear();
    out.shape[k] = 0;
    if (plan.numeric[k]) {
      out.num[k] = kByText;
      flags |= engine::unshapedbit(k);
    }
  }
  out.numbered = ~0u;
  out.fits = 0;
  out.flags = flags;
  return n;
}

namespace {

class PlainPass final : public engine::Pass {
 public:
  PlainPass() { line_.reserve(4096); }
  void attach(const engine::CheckInput& in, unsigned long long from) override {
    std::memset(fields_.text, 0, sizeof fields_.text);
    if (from == in.from()) bytes_.firstline();  // a start
    in.attach(bytes_, from);
  }
  engine::LoopStop run(engine::Comparison& cmp, const engine::KeyPlan& plan, bool header,
                       const engine::CheckInput& in, std::stop_token stop) override;
  unsigned long long offset() const override { return bytes_.offset(); }
  unsigned long long consumed() const override { return bytes_.consumed(); }
  int error() const override { return bytes_.error(); }
  bool atmark() const override { return bytes_.atmark(); }
  std::string_view aftermark() const override { return bytes_.aftermark(); }

 private:
  ByteReader bytes_;
  std::string line_;  // the record being split; grows to the longest
  engine::FieldSet fields_;  // a short record's, for the fault
  std::vector<std::string> whole_;  // its fields by the standard rules
};

// A record at a time: read, counted, cut, compared.
engine::LoopStop PlainPass::run(engine::Comparison& cmp, const engine::KeyPlan& plan, bool header,
                                const engine::CheckInput& in, std::stop_token stop) {
  const long long cutafter = cmp.records() + (header ? 1 : 0);
  engine::LoopStop got{SEQ_COMPLETED, 0};
  const bool standard = plan.rules == engine::Rules::Standard;
  for (;;) {
    const engine::Read r = standard ? bytes_.nextstandard(line_, plan.delimiter, plan.escape) : bytes_.next(line_);
    if (r != engine::Read::Record) {
      got = {r == engine::Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR, 0};
      break;
    }
    // By the standard rules a blank line, a carriage return alone on it or
    // not, is no record.
    if (standard && (line_ == "\n" || line_ == "\r\n" || line_ == "\r")) continue;
    if (stop.stop_requested()) {  // the record just read is not counted
      got = {engine::kLoopPaused, 0};
      break;
    }
    cmp.count(standard ? bytes_.line() : 0);
    if ((cmp.records() & 0xFFF) == 0) cmp.publish(in.consumed(bytes_.consumed()));
    if (standard && bytes_.openquote()) {  // never closed: neither cut nor compared
      got = {SEQ_OPEN_QUOTE, 0};
      break;
    }
    if (header) {
      header = false;
      continue;
    }
    bool zero = false;
    int n = 0;
    // By the own rules every line starts outside quotes: an odd count of
    // them leaves quotes open at its end.  Counted before the cutting,
    // which may write over the line.
    const bool odd = !standard && std::count(line_.begin(), line_.end(), engine::kQuote) % 2 == 1;
    // By the own rules a line of nothing but carriage returns reads as
    // empty: a record the standard rules pass over.
    const bool empty = !standard && line_ == "\n";
    if (standard) {
      n = splitstandard(line_, plan.delimiter, whole_, SEQ_MAX_FIELDS, plan.escape);
      cutkeyswhole(whole_, n, plan, cmp.cur());
      // A short record's fields, each kept to 99 bytes, zero bytes and all.
      for (int i = 0; i < n && n < plan.need; ++i) {
        const std::string& f = whole_[static_cast<std::size_t>(i)];
        const std::size_t kept = std::min<std::size_t>(f.size(), SEQ_FIELD_SIZE - 1);
        std::memcpy(fields_.text[i], f.data(), kept);
        fields_.text[i][kept] = '\0';
        fields_.len[i] = static_cast<unsigned char>(kept);
      }
    } else {
      zero = engine::zeroended(line_.data(), line_.size(), plan);
      n = cutkeysplain(line_.data(), fields_.text, plan, cmp.cur());
      for (int i = 0; i < n && n < plan.need; ++i) fields_.len[i] = static_cast<unsigned char>(std::strlen(fields_.text[i]));
    }
    int position = 0;
    if (const engine::Step s = cmp.compare(plan, n, zero, empty, fields_, position); s != engine::Step::Next) {
      got = {static_cast<int>(s), position};
      cmp.stopped(got.code, odd);
      break;
    }
  }
  cmp.endrun(got.code, plan.nkeys, cutafter);
  return got;
}

}  // namespace

std::unique_ptr<engine::Pass> pass() { return std::make_unique<PlainPass>(); }

}  // namespace plainpath
