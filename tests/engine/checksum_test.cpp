// The records' count and checksum: the same records in any order and any
// way in sum alike, a record lost, duplicated or changed does not, and the
// tally is the same however the text is cut into pieces or parts.
#include "checksum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "checker.h"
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

// The checksum from the check's own read (Checker::sumwith): what a check
// reads, however far it gets, and whatever it leaves unread, sums as one
// pass over the text does.
struct Fused {
  const char* what;
  std::string text;
  SumRules rules;
  bool gzip;       // compressed, from a file; else plain text from a pipe
  bool tofault;    // the check stops at its first fault; else it reads on through every fault
  std::size_t cut;  // the compressed data cut to this many bytes (0: whole): no complete sum
};

const std::string kUnsorted = "h,9\n" + randomlines(3 << 20, 5, false);
const std::string kSorted = [] {
  std::string s;
  for (int i = 0; i < 200000; ++i) s += std::to_string(100000 + i) + ",x\r\n";
  return s;
}();

const Fused kFusedSums[] = {
    {"a check stopped at its first fault is read on to the end", kUnsorted, kOwnHeader, true, true, 0},
    {"a check read on through every fault", kUnsorted, kOwnHeader, true, false, 0},
    {"a stream that the check stops reading at a fault", kUnsorted, kOwn, false, true, 0},
    {"a check that completes, CRLF line ends", kSorted, kOwn, true, false, 0},
    {"a stream whose text the check ends at a 0x1A", "\xEF\xBB\xBF" "a\nb\n\x1A" "c\n" + kSorted, kOwn, false, false, 0},
    {"records over several lines by the standard rules", "k\n\"b\nb\"\n\"a\r\na\"\n" + kSorted, kCsvHeader, true, true, 0},
    {"compressed data cut short", kUnsorted, kOwn, true, false, 100000},
};

TEST(Checksum, TheCheckSumsWhatItReads) {
  std::signal(SIGPIPE, SIG_IGN);
  for (const Fused& c : kFusedSums) {
    SCOPED_TRACE(c.what);
    engine::Description d;
    d.key(0);
    d.header = c.rules.header;
    d.rules = c.rules.rules;
    engine::Checker checker;
    checker.sumwith(c.rules);
    int fd = -1;
    std::jthread writing;
    if (c.gzip) {
      std::string gz = testing_support::compressed(input::Kind::Gzip, c.text, 1);
      if (c.cut > 0) gz.resize(c.cut);
      fd = ::open(testing_support::writefile("fused.csv.gz", gz).c_str(), O_RDONLY);
    } else {
      int p[2];
      ASSERT_EQ(::pipe(p), 0);
      fd = p[0];
      writing = std::jthread([w = p[1], &c] {
        for (std::size_t at = 0; at < c.text.size();) {
          const ssize_t put = ::write(w, c.text.data() + at, std::min<std::size_t>(65536, c.text.size() - at));
          if (put <= 0) break;
          at += static_cast<std::size_t>(put);
        }
        ::close(w);
      });
    }
    SeqResult r = checker.run(fd, SEQ_START, d);
    while (!c.tofault && (r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE))
      r = checker.run(fd, SEQ_CONTINUE, d);
    if (c.tofault) {
      EXPECT_EQ(r.code, SEQ_ORDER);
    }
    const std::optional<engine::SumResult> sum = checker.takesum();
    ASSERT_TRUE(sum.has_value());
    if (c.cut > 0) {
      EXPECT_FALSE(sum->complete);
      EXPECT_EQ(sum->error, engine::sumfd(fd, c.rules).error);
    } else {
      EXPECT_TRUE(sum->complete) << sum->error;
      EXPECT_EQ(sum->tally, whole(c.text, c.rules));
    }
    ::close(fd);  // a writer still writing gets EPIPE
    writing = {};
    EXPECT_FALSE(checker.takesum().has_value()) << "the sum is taken once";
  }
}

// A plain regular file is left to a pass of its own.
TEST(Checksum, APlainFileIsNotSummedByTheCheck) {
  engine::Checker checker;
  checker.sumwith(kOwn);
  const int fd = ::open(testing_support::writefile("plain.csv", kSorted).c_str(), O_RDONLY);
  engine::Description d;
  d.key(0);
  EXPECT_EQ(checker.run(fd, SEQ_START, d).code, SEQ_COMPLETED);
  EXPECT_FALSE(checker.takesum().has_value());
  ::close(fd);
}

}  // namespace
