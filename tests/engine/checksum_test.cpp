// The records' count and checksum: the same records in any order and any
// way in sum alike, a record lost, duplicated or changed does not, and the
// tally is the same however the text is cut into pieces or parts.
#include "checksum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "compressed.h"
#include "tempfiles.h"

namespace {

using engine::RecordSum;
using engine::Rules;
using engine::SumRules;
using engine::Tally;

Tally whole(const std::string& text, const SumRules& rules) {
  RecordSum sum(rules);
  sum.feed(text.data(), text.size());
  return sum.finish();
}

// The text fed in pieces of `step` bytes.
Tally piecewise(const std::string& text, const SumRules& rules, std::size_t step) {
  RecordSum sum(rules);
  for (std::size_t i = 0; i < text.size(); i += step) sum.feed(text.data() + i, std::min(step, text.size() - i));
  return sum.finish();
}

const SumRules kOwn{};
const SumRules kOwnHeader{Rules::Own, ',', '\0', true};
const SumRules kCsv{Rules::Standard, ',', '\0', false};
const SumRules kCsvHeader{Rules::Standard, ',', '\0', true};

struct Same {
  const char* what;
  std::string a, b;
  SumRules rulesa, rulesb;
  long long records;
};

// Texts that hold the same records.
const Same kSameRecords[] = {
    {"records in another order", "a,1\nb,2\nc,3\n", "c,3\na,1\nb,2\n", kOwn, kOwn, 3},
    {"CRLF line ends as LF", "a,1\r\nb,2\r\n", "b,2\na,1\n", kOwn, kOwn, 2},
    {"a last line without its line feed", "a\nb", "b\na\n", kOwn, kOwn, 2},
    {"a last carriage return as a line end", "a\nb\r", "b\na\n", kOwn, kOwn, 2},
    {"a carriage return before the line end's is text", "a\r\r\nb\r\r", "b\r\r\na\r\r\n", kOwn, kOwn, 2},
    {"empty lines are records", "\n\na\n", "a\n\n\n", kOwn, kOwn, 3},
    {"a header is not summed", "h\nb\na\n", "a\nb\n", kOwnHeader, kOwn, 2},
    {"a byte-order mark at the start is not summed", "\xEF\xBB\xBF" "a\nb\n", "b\na\n", kOwn, kOwn, 2},
    {"a header after a byte-order mark", "\xEF\xBB\xBF" "h\na\n", "x\na\n", kOwnHeader, kOwnHeader, 1},
    {"zero bytes and 0x1A are bytes of a record", std::string("a\0b\n\x1A" "c\n", 7), std::string("\x1A" "c\na\0b\n", 7),
     kOwn, kOwn, 2},
    {"a csv record over two lines, CRLF inside kept", "\"x\r\ny\",1\r\nb,2\r\n", "b,2\n\"x\r\ny\",1\n", kCsv, kCsv, 2},
    {"blank lines are no csv records", "a\n\n\r\nb\n", "b\na\n", kCsv, kCsv, 2},
    {"a csv header over two lines", "\"h\n1\",h2\na\n", "a\n", kCsvHeader, kCsv, 1},
    {"a csv record whose quote stays open is one, to the end", "a\n\"b\n", "a\r\n\"b\n", kCsv, kCsv, 2},
};

TEST(Checksum, SameRecordsSumAlike) {
  for (const Same& c : kSameRecords) {
    SCOPED_TRACE(c.what);
    const Tally a = whole(c.a, c.rulesa), b = whole(c.b, c.rulesb);
    EXPECT_EQ(a.records, c.records);
    EXPECT_EQ(a, b);
  }
}

struct Differ {
  const char* what;
  std::string a, b;
  SumRules rules;
};

// Texts that do not: one record lost, duplicated or changed by one byte.
const Differ kOtherRecords[] = {
    {"a record lost", "a\nb\nc\n", "a\nc\n", kOwn},
    {"a record duplicated", "a\nb\n", "a\nb\nb\n", kOwn},
    {"one byte changed", "abc,1\nd\n", "abd,1\nd\n", kOwn},
    {"a blank added", "a,1\n", "a, 1\n", kOwn},
    {"a quote added", "a,1\n", "\"a\",1\n", kOwn},
    {"a carriage return inside a line", "a\rb\n", "ab\n", kOwn},
    {"two records swapped bytes", "ab\ncd\n", "ac\nbd\n", kOwn},
    {"a line end inside quotes rewritten", "\"x\r\ny\"\n", "\"x\ny\"\n", kCsv},
    {"re-quoting a field", "\"a\",1\n", "a,1\n", kCsv},
    {"a record split at its inner line end", "\"x\ny\"\n", "\"x\ny\"\n\n", kOwn},
};

TEST(Checksum, OtherRecordsSumOtherwise) {
  for (const Differ& c : kOtherRecords) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(whole(c.a, c.rules), whole(c.b, c.rules));
  }
}

// Every text above, cut anywhere: pieces of each size, and one cut at each
// byte, sum as the whole text does.
TEST(Checksum, PiecesSumAsTheWhole) {
  std::string longline(300000, 'x');
  longline += "\r\n\"a\r\nb\"\r\n" + longline + "\r";
  std::vector<std::pair<std::string, SumRules>> texts = {{longline, kOwn}, {longline, kCsvHeader}};
  for (const Same& c : kSameRecords) texts.emplace_back(c.a, c.rulesa), texts.emplace_back(c.b, c.rulesb);
  for (const auto& [text, rules] : texts) {
    const Tally expect = whole(text, rules);
    for (std::size_t step : {1, 2, 3, 7, 4096}) EXPECT_EQ(piecewise(text, rules, step), expect) << step;
    if (text.size() > 1000) continue;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      RecordSum sum(rules);
      sum.feed(text.data(), at);
      sum.feed(text.data() + at, text.size() - at);
      EXPECT_EQ(sum.finish(), expect) << "cut at " << at;
    }
  }
}

std::string randomlines(std::size_t bytes, unsigned seed, bool crlf) {
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < bytes) {
    const int n = static_cast<int>(gen() % 40);
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + gen() % 26);
    s += crlf ? "\r\n" : "\n";
  }
  return s;
}

// A file big enough to be summed in parts sums as one pass over it, and
// as its text does, plain or compressed; a header only once.
TEST(Checksum, FilesSumInPartsAsInOnePass) {
  const std::string text = "h,1\n" + randomlines(9 << 20, 7, true);
  const Tally expect = whole(text, kOwnHeader);
  const std::string plain = testing_support::writefile("parts.csv", text);
  for (int parts : {1, 2, 3, 5}) {
    const engine::SumResult r = engine::sumpath(plain, kOwnHeader, parts);
    EXPECT_TRUE(r.complete) << r.error;
    EXPECT_EQ(r.tally, expect) << parts << " parts";
  }
  const std::string gz =
      testing_support::writefile("parts.csv.gz", testing_support::compressed(input::Kind::Gzip, text.substr(0, 1 << 20)));
  const engine::SumResult r = engine::sumpath(gz, kOwnHeader);
  EXPECT_TRUE(r.complete) << r.error;
  EXPECT_EQ(r.tally, whole(text.substr(0, 1 << 20), kOwnHeader));
}

// What cannot be read whole is never a complete checksum.
TEST(Checksum, TroubleIsNoCompleteChecksum) {
  EXPECT_FALSE(engine::sumpath(testing_support::tempdir() + "/none.csv", kOwn).complete);
  const std::string gz = testing_support::compressed(input::Kind::Gzip, randomlines(100000, 3, false));
  const std::string cut = testing_support::writefile("cut.csv.gz", gz.substr(0, gz.size() / 2));
  const engine::SumResult r = engine::sumpath(cut, kOwn);
  EXPECT_FALSE(r.complete);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(engine::hexsum(0x3f9a), "0000000000003f9a");
}

}  // namespace
