// The fast key cutters, text and number comparison and number reader
// against plain ones, on inputs that put every special byte at every
// position of the 16- and 32-byte groups the fast ones look at.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numconv.h"
#include "plainpath.h"
#include "record.h"

namespace {

using engine::keynum;
using engine::plaindecimal;

// Records as the fast reader hands them out (a line feed only at the end),
// built from fields that hold quotes, blanks, carriage returns, quoted
// commas, zero bytes, numbers and long texts, of lengths that straddle the
// group boundaries.
std::vector<std::string> trickyrecords(int count) {
  const std::vector<std::string> pieces = {
      "", "a", "AC0000001005", "x y", " lead", "trail ", "\"q,uo\"te", "\"", "a\"b\"c",
      "\"in, quotes\"", "1234.56", "-0.50", "007", "1e3", "+NAN", "\t", std::string("z\0y", 3),
      "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq", std::string(63, 'm'),
      std::string(64, 'n'), std::string(99, 'p'), std::string(100, 'q'), std::string(150, 'r'),
      "2023-07-14", "\"Hartley, Mona\"", "12345678.12345678", "9\r", "\r1\r0\r", "    1002",
      "\" \"\"" + std::string(40, ' ') + "x\"", std::string(33, ' ') + "-12.5" + std::string(30, ' '),
      "\"Berg\"", "\"\"", " \r\"\" ", "  -4.25\" "};
  std::mt19937 rng(20240611);
  std::vector<std::string> out;
  for (int r = 0; r < count; ++r) {
    const int fields = rng() % 50 == 0 ? 105 : 1 + static_cast<int>(rng() % 12);
    std::string rec;
    for (int f = 0; f < fields; ++f) {
      if (f > 0) rec += rng() % 8 == 0 ? " , " : ",";
      rec += pieces[rng() % pieces.size()];
    }
    if (const auto end = rng() % 8; end < 4) rec += "\n";
    else if (end < 6) rec += "\r\n";
    else if (end < 7) rec += "\r";
    out.push_back(rec);
  }
  return out;
}

struct PlanCase {
  const char* name;
  std::vector<int> fields;  // 0-based
  std::vector<int> attrs;
};

const PlanCase plans[] = {
    {"first_field", {0}, {0}},
    {"third_as_number", {2}, {1}},
    {"first_text_third_number", {0, 2}, {0, 1}},
    {"one_field_twice", {0, 0}, {0, 1}},
    {"out_of_field_order", {3, 1}, {0, 0}},
    {"more_keys_than_fields_named", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"ten_keys", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    {"far_field", {40}, {0}},
    {"last_field", {99}, {1}}};

engine::KeyPlan makeplan(const PlanCase& pc, char delimiter = SEQ_DELIMITER) {
  engine::Description d;
  d.delimiter = delimiter;
  for (std::size_t k = 0; k < pc.fields.size(); ++k) d.key(pc.fields[k], pc.attrs[k] == 1 ? engine::Attr::Numeric : engine::Attr::Character);
  engine::KeyPlan plan;
  EXPECT_TRUE(engine::makeplan(d, plan));
  return plan;
}

// The bytes of `rec` followed by kRecordSlack bytes that would change the
// answer if a cutter took them for part of it.
const std::string& slack() {
  static const std::string bytes = [] {
    std::string s;
    for (std::size_t i = 0; i < engine::kRecordSlack; ++i) s += ",\" \n\0\t;"[i % 7];
    return s;
  }();
  return bytes;
}
std::string withslack(const std::string& rec) { return rec + slack(); }

// What the plain path cuts from a record: the keys, or a short record's
// fields.
struct Plain {
  int n;
  engine::KeySet keys;
  std::vector<std::string> fields;
};
Plain plaincut(const engine::KeyPlan& plan, const std::string& rec) {
  Plain p;
  std::string line = rec;
  std::erase(line, '\r');  // as the byte reader drops them
  static char fields[SEQ_MAX_FIELDS][SEQ_FIELD_SIZE];
  p.n = plainpath::cutkeysplain(line.data(), fields, plan, p.keys);
  if (p.n < plan.need) p.fields.assign(fields, fields + p.n);
  return p;
}

// The fields of a FieldSet, as the plain path's are kept.
std::vector<std::string> fieldsof(const engine::FieldSet& set) {
  std::vector<std::string> out;
  for (int i = 0; i < set.count; ++i) out.emplace_back(set[i]);
  return out;
}

// The flags that the fast and the plain path agree on: which keys are cut.
unsigned cutflags(const engine::KeyPlan& plan, const engine::KeySet& keys) {
  unsigned bits = 0;
  for (int k = 0; k < plan.nkeys; ++k) bits |= engine::cutbit(k);
  return keys.flags & bits;
}

// True when a fast cutter's answer `n` and keys `got` are the plain path's,
// as expectplain() holds them; cheap enough for the many cuts of a record.
bool sameasplain(const engine::KeyPlan& plan, const Plain& plain, int n, engine::KeySet& got) {
  if (plain.n < plan.need) return n == plain.n;
  if (n < plan.need) return false;
  if (cutflags(plan, got) != cutflags(plan, plain.keys)) return false;
  for (int k = 0; k < plan.nkeys; ++k) {
    if (got.len[k] != plain.keys.len[k] || std::memcmp(got.text[k], plain.keys.text[k], got.len[k]) != 0 ||
        std::strlen(got.text[k]) != got.len[k])
      return false;
    if (plan.numeric[k]) {
      const double number = engine::numberof(got, k), want = keynum(plain.keys.text[k]);
      if (std::memcmp(&number, &want, sizeof(double)) != 0 ||
          got.shape[k] != engine::keyshape(got.text[k], got.len[k]))
        return false;
    }
  }
  return true;
}

// A fast cutter's answer `n` and keys `got` against the plain path's; its
// numbers as they are read when a comparison asks for them.
void expectplain(const engine::KeyPlan& plan, const Plain& plain, int n, engine::KeySet& got) {
  if (plain.n < plan.need) {
    EXPECT_EQ(n, plain.n);
    return;
  }
  ASSERT_GE(n, plan.need);
  EXPECT_EQ(cutflags(plan, got), cutflags(plan, plain.keys)) << "keys cut to 99 bytes";
  for (int k = 0; k < plan.nkeys; ++k) {
    EXPECT_EQ(std::string(got.text[k], got.len[k]), std::string(plain.keys.text[k], plain.keys.len[k])) << "key " << k;
    EXPECT_EQ(std::strlen(got.text[k]), got.len[k]) << "key " << k;
    if (plan.numeric[k]) {
      const double number = engine::numberof(got, k), want = keynum(plain.keys.text[k]);
      EXPECT_EQ(std::memcmp(&number, &want, sizeof(double)), 0) << "key " << k;
      EXPECT_EQ(got.shape[k], engine::keyshape(got.text[k], got.len[k])) << "key " << k;
    }
  }
}

// The records of trickyrecords() for another delimiter: every comma and
// every `delimiter` swapped, so that the quoted commas become quoted
// delimiters and the tabs or semicolons in the pieces, commas that are text.
std::vector<std::string> delimitedby(char delimiter, std::vector<std::string> records) {
  for (std::string& rec : records)
    for (char& c : rec) c = c == ',' ? delimiter : c == delimiter ? ',' : c;
  return records;
}
constexpr char kDelimiters[] = {',', '\t', ';'};

TEST(FastCutter, CutsTheKeysOfDelspaceAndSplitcsv) {
  for (const char delimiter : kDelimiters) {
    const auto records = delimitedby(delimiter, trickyrecords(4000));
    for (const PlanCase& pc : plans) {
      const engine::KeyPlan plan = makeplan(pc, delimiter);
      for (const std::string& rec : records) {
        // The fast cutters may read past the record: fill that with bytes
        // that would change the answer if they were taken for part of it.
        const std::string buf = withslack(rec);
        const Plain plain = plaincut(plan, rec);
        engine::KeySet fast[3];
        const int nfast[3] = {engine::cutkeys(buf.data(), rec.size(), plan, fast[0], engine::Simd::Sse2),
                              engine::cutkeys(buf.data(), rec.size(), plan, fast[1], engine::Simd::Avx2),
                              engine::cutgeneral(buf.data(), rec.size(), plan, fast[2])};
        static const char* const names[] = {", cutkeys sse2", ", cutkeys avx2", ", cutgeneral"};
        for (int way = 0; way < 3; ++way) {
          SCOPED_TRACE(std::string(pc.name) + names[way] + ", delimiter " + delimiter + ", record: " + rec);
          expectplain(plan, plain, nfast[way], fast[way]);
        }
        if (plain.n < plan.need) {  // a short record's fields, for its fault
          static engine::FieldSet fields;
          engine::cutshort(plan, buf.data(), rec.size(), fields);
          EXPECT_EQ(fieldsof(fields), plain.fields) << pc.name << ", delimiter " << delimiter << ", record: " << rec;
        }
      }
    }
  }
}

// A record in parts, each in a buffer of its own, so that a cutter that
// reached from one part into the next would read the slack instead.
// Its fields go to `fields` as well.
int cutinparts(const engine::KeyPlan& plan, const std::string& rec, const std::vector<std::size_t>& cuts,
               engine::KeySet& out, engine::FieldSet& fields) {
  engine::PartCutter cutter(plan, out);
  engine::FieldCutter fieldcutter(plan.delimiter, plan.need, &fields);
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : rec.size();
    std::string part;
    part.reserve(to - from + engine::kRecordSlack);
    part.append(rec, from, to - from).append(slack());
    cutter.feed(part.data(), to - from);
    fieldcutter.feed(part.data(), to - from);
    from = to;
  }
  fieldcutter.finish();
  return cutter.finish();
}

TEST(PartCutter, CutsARecordInPartsAsTheWholeOne) {
  for (const char delimiter : kDelimiters) {
    const auto records = delimitedby(delimiter, trickyrecords(600));
    for (const PlanCase& pc : plans) {
      const engine::KeyPlan plan = makeplan(pc, delimiter);
      for (const std::string& rec : records) {
        // Two parts cut at every byte (every seventh in long records), then
        // parts of one byte each.
        const Plain plain = plaincut(plan, rec);
        std::vector<std::vector<std::size_t>> ways;
        for (std::size_t at = 0; at <= rec.size(); at += rec.size() < 300 ? 1 : 7) ways.push_back({at});
        ways.emplace_back();
        for (std::size_t at = 1; at < rec.size(); ++at) ways.back().push_back(at);
        SCOPED_TRACE(std::string(pc.name) + ", delimiter " + delimiter + ", record: " + rec);
        for (const auto& cuts : ways) {
          engine::KeySet got;
          static engine::FieldSet fields;
          const int n = cutinparts(plan, rec, cuts, got, fields);
          const bool samefields = plain.n >= plan.need || fieldsof(fields) == plain.fields;
          if (sameasplain(plan, plain, n, got) && samefields) continue;
          SCOPED_TRACE(cuts.size() == 1 ? "two parts, cut at " + std::to_string(cuts[0]) : "parts of one byte");
          expectplain(plan, plain, n, got);
          if (plain.n < plan.need) {
            EXPECT_EQ(fieldsof(fields), plain.fields) << "the short record's fields";
          }
        }
      }
    }
  }
}

TEST(CompareText, OrdersLikeAnUnsignedByteWiseComparison) {
  // Slots hold whatever an earlier, longer key left behind their texts.
  auto reference = [](const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c : static_cast<int>(a.size()) - static_cast<int>(b.size());
  };
  auto sign = [](int c) { return (c > 0) - (c < 0); };
  const int lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 98, 99};
  for (int la : lengths) {
    for (int lb : lengths) {
      for (int at = -1; at < std::min(la, lb); at += at < 20 ? 1 : 7) {
        for (const auto& [x, y] : {std::pair{'A', 'B'}, std::pair{'\x7F', '\x80'}, std::pair{'\xFF', '\x01'}}) {
          char a[engine::kKeySlot], b[engine::kKeySlot];
          std::memset(a, 'G', sizeof a);
          std::memset(b, 'g', sizeof b);
          std::memset(a, 'k', static_cast<std::size_t>(la));
          std::memset(b, 'k', static_cast<std::size_t>(lb));
          if (at >= 0) {
            a[at] = x;
            b[at] = y;
          }
          const std::string sa(a, static_cast<std::size_t>(la)), sb(b, static_cast<std::size_t>(lb));
          EXPECT_EQ(sign(engine::comparetext(a, la, b, lb)), sign(reference(sa, sb)))
              << la << " and " << lb << " bytes, differing at " << at;
        }
      }
    }
  }
}

// Key sets holding one NUMERIC key `text`: as the fast cutters leave it
// (text and shape, the number read on demand) and as the plain path does
// (the text alone, compared digit by digit).
void fastnumber(const engine::KeyPlan& plan, const std::string& text, engine::KeySet& keys) {
  std::memset(keys.text[0], '7', engine::kKeySlot);  // digits of an earlier, longer value
  std::memcpy(keys.text[0], text.c_str(), text.size() + 1);
  keys.len[0] = static_cast<unsigned char>(text.size());
  engine::finishkeys(plan, keys);
}
void plainnumber(const engine::KeyPlan& plan, std::string text, engine::KeySet& keys) {
  static char fields[SEQ_MAX_FIELDS][SEQ_FIELD_SIZE];
  plainpath::cutkeysplain(text.data(), fields, plan, keys);
}

TEST(NumericKeys, TextsOfOneShapeCompareAsTheirNumbers) {
  // Pairs of plain decimals of up to 32 digits, most of one shape and
  // alike but for a digit or two, so that the bytes decide; the verdict
  // must be the plain path's, both ways round and in both orders.
  std::mt19937 rng(12);
  const auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + (rng() % 3 == 0 ? 0 : rng() % 10));
    return d;
  };
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"-0.00", "0.00"}, {"-0.00", "-0.01"}, {"1.50", "1.5"}, {"007", "7"}, {".5", "0.5"}, {"5.", "5"},
      {"-.5", "-.7"}, {"123456789012345", "123456789012344"}, {"9007199254740993", "9007199254740992"},
      {"1234567.12345678", "1234567.12345677"}, {"-99999999.9999999", "-99999999.9999998"},
      {"1234567890123456789", "1234567890123456790"}, {"-0000000000000000000000000000.5", "-0.5"},
      {"9999999999999999999999999999999", "9999999999999999999999999999998"}};
  for (int i = 0; i < 200000; ++i) {
    const int frac = static_cast<int>(rng() % 9), whole = static_cast<int>(rng() % 24) + (frac == 0);
    const bool point = frac > 0 || rng() % 4 == 0;
    std::string a = (rng() % 3 == 0 ? "-" : "") + digits(whole) + (point ? "." : "") + digits(frac);
    std::string b = a;
    for (int changes = 1 + static_cast<int>(rng() % 2); changes > 0; --changes) {
      const std::size_t at = rng() % b.size();
      if (b[at] >= '0' && b[at] <= '9') b[at] = static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 16 == 0) b = digits(1 + static_cast<int>(rng() % 16));  // another shape
    pairs.emplace_back(a, b);
  }
  int sameshape = 0;
  for (const int order : {1, -1}) {
    engine::KeyPlan plan;
    ASSERT_TRUE(engine::makeplan(
        engine::Description().key(0, engine::Attr::Numeric, order > 0 ? engine::Order::Ascending : engine::Order::Descending),
        plan));
    for (const auto& [a, b] : pairs) {
      for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        engine::KeySet fx, fy, px, py;
        fastnumber(plan, x, fx);
        fastnumber(plan, y, fy);
        plainnumber(plan, x, px);
        plainnumber(plan, y, py);
        sameshape += fx.shape[0] != 0 && fx.shape[0] == fy.shape[0];
        EXPECT_EQ(engine::comparekey(plan, 0, fx, fy), engine::comparekey(plan, 0, px, py))
            << "'" << x << "' then '" << y << "', order " << order;
      }
    }
  }
  EXPECT_GT(sameshape, 500000);  // the bytes decided most of them
}

// Where plaindecimal() takes a text, it must give keynum()'s bits, the sign
// of a zero included.  Returns whether it took it.
bool samenumber(const std::string& text) {
  char bytes[engine::kKeySlot] = {};
  EXPECT_LT(text.size(), 100u);
  std::memcpy(bytes, text.data(), text.size());
  double fast = 0;
  if (!plaindecimal(bytes, text.size(), &fast)) return false;
  const double plain = keynum(text.c_str());
  EXPECT_EQ(std::memcmp(&fast, &plain, sizeof(double)), 0) << "'" << text << "': " << fast << " vs " << plain;
  return true;
}

TEST(PlainDecimal, ReadsEveryShortTextLikeKeyNum) {
  const char alphabet[] = "079.-+eE x";
  const int base = sizeof alphabet - 1;
  for (int len = 0; len <= 5; ++len) {
    int total = 1;
    for (int i = 0; i < len; ++i) total *= base;
    for (int n = 0; n < total; ++n) {
      std::string text;
      for (int i = 0, v = n; i < len; ++i, v /= base) text += alphabet[v % base];
      samenumber(text);
    }
  }
  for (const char* usual : {"0", "-7", "1234.56", "-0.50", "007", ".5", "5.", "1234567.12345678"})
    EXPECT_TRUE(samenumber(usual)) << usual;
}

TEST(PlainDecimal, ReadsLongDigitRunsLikeKeyNum) {
  for (const char* text : {"12345678.12345678", "1234567.12345678", "12345678.1234567", "123456789.1",
                           "1.123456789", "-12345678.1234567", "-1234567.12345678", "99999999.9999999",
                           "9999999999999999", "999999999999999", "0000000000000001.5", "-.00000001",
                           "1234567890123456789", "12345678.", ".12345678"})
    samenumber(text);
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) {
    std::string text = rng() % 3 == 0 ? "-" : "";
    const std::size_t digits = 1 + rng() % 18;
    for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 4 != 0) text.insert(text.size() - rng() % digits, ".");
    samenumber(text);
  }
}

}  // namespace
