// The standard rules of CSV as the plain reference reads them: records that
// span lines, with the line each starts on, and fields cut whole, doubled
// quotes, quotes inside unquoted text and carriage returns as those rules
// have them.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fcntl.h>
#include <initializer_list>
#include <ostream>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "compressed.h"

#include "plainpath.h"
#include "reader.h"
#include "tempfiles.h"

namespace {

using Fields = std::vector<std::string>;

// A case's name as a test's: its words joined.
std::string testname(std::string name) {
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
using namespace std::string_literals;
using namespace std::string_view_literals;

struct SplitCase {
  const char* name;
  std::string record;
  Fields fields;
};

const SplitCase kSplits[] = {
    {"a quoted field keeps the delimiter", "\"a,b\",c\n", {"a,b", "c"}},
    {"a quoted field keeps line feeds and carriage returns", "\"a\r\nb\"\r\n", {"a\r\nb"}},
    {"a doubled quote is one quote", "\"say \"\"hi\"\"\",x\n", {"say \"hi\"", "x"}},
    {"a field of one doubled quote is one quote", "\"\"\"\",\"\"\n", {"\"", ""}},
    {"a quote inside unquoted text is text", "ab\"c,d\"\n", {"ab\"c", "d\""}},
    {"text after a closing quote is text, its quotes too", "\"ab\"cd\"e,f", {"abcd\"e", "f"}},
    {"blanks are text", " New York , 1 \n", {" New York ", " 1 "}},
    {"the carriage return before the line feed is dropped", "a\r,b\r\n", {"a\r", "b"}},
    {"the carriage return before the end is dropped", "a,b\r", {"a", "b"}},
    {"a zero byte is text", "a\0b,c\n"s, {"a\0b"s, "c"}},
    {"an empty record is one empty field", "\n", {""}},
    {"a delimiter alone makes two empty fields", ",\n", {"", ""}},
};

class Splits : public testing::TestWithParam<SplitCase> {};

TEST_P(Splits, GiveTheseFields) {
  Fields got;
  EXPECT_EQ(plainpath::splitstandard(GetParam().record, ',', got), static_cast<int>(GetParam().fields.size()));
  EXPECT_EQ(got, GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(StandardRules, Splits, testing::ValuesIn(kSplits),
                         [](const auto& row) { return testname(row.param.name); });

TEST(StandardRules, TakeAnotherDelimiterAndKeepAtMostTheFieldsAskedFor) {
  Fields got;
  EXPECT_EQ(plainpath::splitstandard("a;\"b;c\",d\n", ';', got), 2);
  EXPECT_EQ(got, (Fields{"a", "b;c,d"}));
  EXPECT_EQ(plainpath::splitstandard("a,b,c\n", ',', got, 2), 2);
  EXPECT_EQ(got, (Fields{"a", "b"}));
}

struct Record {
  std::string text;
  long long line;
  friend bool operator==(const Record&, const Record&) = default;
};
void PrintTo(const Record& r, std::ostream* os) { *os << "line " << r.line << ": " << testing::PrintToString(r.text); }

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Record> records;
  bool open;  // the input ends inside quotes
};

const ReadCase kReads[] = {
    {"records span the lines of their quoted line feeds", "1,\"a\nb\"\n2,\"c\n\nd\"\n3\n",
     {{"1,\"a\nb\"\n", 1}, {"2,\"c\n\nd\"\n", 3}, {"3\n", 6}}, false},
    {"a quote in unquoted text opens nothing", "a\"b\nc\n", {{"a\"b\n", 1}, {"c\n", 2}}, false},
    {"carriage returns stay for the cutter; the last line needs no line feed", "a\r\n\"b\r\nc\"",
     {{"a\r\n", 1}, {"\"b\r\nc\"", 2}}, false},
    {"a last line of carriage returns is a record", "a\n\r\r", {{"a\n", 1}, {"\r\r", 2}}, false},
    {"a file that ends inside quotes", "1\n2,\"open\n3\n", {{"1\n", 1}, {"2,\"open\n3\n", 2}}, true},
    {"a file that ends after a doubled quote inside quotes", "\"a\"\"", {{"\"a\"\"", 1}}, true},
    {"a file that ends after its closing quote", "\"a\"\"\"", {{"\"a\"\"\"", 1}}, false},
    {"0x1A inside quotes ends the input inside them", "\"a\x1A\"\n", {{"\"a", 1}}, true},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, GiveTheseRecordsAndLines) {
  const ReadCase& c = GetParam();
  const std::string path = testing_support::writefile("standard-read", c.bytes);
  const input::RawRead read = testing_support::memoryread(c.bytes);
  const int fd = engine::openregular(path.c_str());
  ASSERT_GE(fd, 0);
  plainpath::ByteReader r;
  r.attach(fd, read, engine::filesize(fd));
  std::vector<Record> got;
  std::string text;
  bool open = false;
  while (r.nextstandard(text, ',') == engine::Read::Record) {
    got.push_back({text, r.line()});
    open = r.openquote();
  }
  ::close(fd);
  EXPECT_EQ(got, c.records);
  EXPECT_EQ(open, c.open);
}

INSTANTIATE_TEST_SUITE_P(StandardRules, Reads, testing::ValuesIn(kReads),
                         [](const auto& row) { return testname(row.param.name); });

// Drawn texts of quotes, delimiters, line feeds and letters, of up to
// `most` bytes drawn from `alphabet`.
std::vector<std::string> drawn(int count, std::uint32_t seed, std::uint32_t most = 60,
                               std::string_view alphabet = "ab,\"\"\n\r ") {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    const std::uint32_t n = 1 + seed % most;
    for (std::uint32_t j = 0; j < n; ++j) {
      seed = seed * 1664525u + 1013904223u;
      s.push_back(alphabet[(seed >> 24) % alphabet.size()]);
    }
    out.push_back(s);
  }
  return out;
}

// Skipping through bytes a quote at a time leaves the reading where a step
// per byte does, from every state and cut anywhere.
TEST(StandardRules, SkipToWhereAStepPerByteComes) {
  for (const std::string& t : drawn(400, 5)) {
    for (std::size_t cut = 0; cut <= t.size(); ++cut) {
      engine::StandardStepper bytewise(','), skipping(',');
      for (std::size_t i = 0; i < cut; ++i) bytewise(t[i]);
      skipping.skip(t.data(), cut);
      ASSERT_EQ(skipping, bytewise) << testing::PrintToString(t.substr(0, cut));
      for (std::size_t i = cut; i < t.size(); ++i) bytewise(t[i]);
      skipping.skip(t.data() + cut, t.size() - cut);
      ASSERT_EQ(skipping, bytewise) << testing::PrintToString(t) << " cut at " << cut;
    }
  }
}

// The block reader's records joined by the standard rules: the records,
// lines and open quote of the plain reader, whatever the block size.
struct Joined {
  std::vector<Record> records;
  bool open = false;
  friend bool operator==(const Joined&, const Joined&) = default;
};
void PrintTo(const Joined& j, std::ostream* os) {
  *os << testing::PrintToString(j.records) << (j.open ? " open" : "");
}

Joined readjoined(const std::string& path, const std::string& bytes, std::size_t block) {
  const input::RawRead read = testing_support::memoryread(bytes);
  const int fd = engine::openregular(path.c_str());
  EXPECT_GE(fd, 0);
  Joined out;
  std::string text;
  if (block == 0) {
    plainpath::ByteReader r;
    r.attach(fd, read, engine::filesize(fd));
    while (r.nextstandard(text, ',') == engine::Read::Record) {
      out.records.push_back({text, r.line()});
      out.open = r.openquote();
    }
  } else {
    engine::BlockReader b(block);
    b.attach(fd, read, engine::filesize(fd));
    engine::StandardRecords r(b, ',');
    const char* rec = nullptr;
    std::size_t len = 0;
    for (engine::Read got; (got = r.next(&rec, &len)) != engine::Read::End;) {
      if (got == engine::Read::Error) ADD_FAILURE() << "read error";
      if (got == engine::Read::Error) break;
      text.append(rec, len);
      if (got == engine::Read::Record) {
        out.records.push_back({text, r.line()});
        out.open = r.openquote();
        text.clear();
      }
    }
  }
  ::close(fd);
  return out;
}

TEST(StandardRules, JoinTheBlockReadersLinesAsThePlainReaderReadsAtEveryBlockSize) {
  std::vector<std::string> inputs;
  for (const ReadCase& c : kReads) inputs.push_back(c.bytes);
  // Lines of quotes, delimiters, line feeds and carriage returns, drawn.
  // Lines longer than 64 bytes too, a line feed in about 90 bytes, so that
  // quotes and what stands before them fall on both sides of every group
  // of 64 that the reader looks at at once.
  const std::string longlines = std::string(40, 'a') + std::string(20, ',') + std::string(25, '"') + "\r  \n";
  std::vector<std::string> texts = drawn(300, 33);
  for (std::string& s : drawn(300, 34, 600, longlines)) texts.push_back(s);
  for (std::string& s : texts) inputs.push_back(s);
  for (const std::string& bytes : inputs) {
    const std::string path = testing_support::writefile("standard-joined", bytes);
    const Joined plain = readjoined(path, bytes, 0);
    for (const std::size_t block : {1, 2, 3, 5, 8, 64, 4096})
      EXPECT_EQ(readjoined(path, bytes, block), plain) << testing::PrintToString(bytes) << " block " << block;
  }
}

// From any line start, the place where both readings of the quoting agree
// that a record starts is one where the whole text's reading starts one.
TEST(StandardRules, FindARecordStartFromAnyLineStartWithoutKnowingTheQuoting) {
  std::vector<std::string> texts = drawn(500, 7);
  texts.push_back("x,\"a\nb\"\n\"c\"\"\nd\",e\nf\n");
  int found = 0;
  for (const std::string& t : texts) {
    std::vector<std::size_t> starts{0};  // where the whole text's records start
    engine::StandardStepper step(',');
    for (std::size_t i = 0; i < t.size(); ++i)
      if (step(t[i]) == engine::Stepper::Byte::End) starts.push_back(i + 1);
    for (std::size_t c = 0; c <= t.size(); ++c) {
      if (c > 0 && t[c - 1] != '\n') continue;  // line starts only
      const std::size_t at = engine::recordstart(t.data() + c, t.size() - c, ',');
      if (at > t.size() - c) continue;
      ++found;
      EXPECT_NE(std::find(starts.begin(), starts.end(), c + at), starts.end())
          << testing::PrintToString(t) << " from " << c << " gives " << c + at;
    }
  }
  EXPECT_GT(found, 100);  // the drawn texts do give places
  // A text with no quote leaves the two readings apart.
  EXPECT_EQ(engine::recordstart("a\nb\n", 4, ','), 5u);
}

// A check by the standard rules, its keys CHARACTER and ascending on the
// 0-based `fields`.
engine::Description standard(std::initializer_list<int> fields, bool unique = false, bool header = false) {
  engine::Description d;
  for (const int f : fields) d.key(f);
  d.rules = engine::Rules::Standard;
  d.unique = unique;
  d.header = header;
  return d;
}

// `d` with the backslash as its escape byte inside quotes.
engine::Description backslashed(engine::Description d) {
  d.escape = '\\';
  return d;
}

// What one call answers: its result, and the line its record starts on.
struct Answer {
  SeqResult result;
  long long line;
  friend bool operator==(const Answer&, const Answer&) = default;
};
void PrintTo(const Answer& a, std::ostream* os) {
  *os << "{code " << a.result.code << ", records " << a.result.records << ", position " << a.result.position
      << ", line " << a.line << "}";
}

const std::string kLongA = std::string(120, 'k') + "a" + std::string(29, 'z');
const std::string kLongB = std::string(120, 'k') + "b" + std::string(29, 'z');

struct CheckCase {
  const char* name;
  std::string text;
  engine::Description d;
  std::vector<Answer> answers;  // of a start, then of a continue after each
};

const CheckCase kChecks[] = {
    {"a sorted file with line feeds in quoted text is in order",
     "id,note\n1,\"line one\nlinetwo\"\n2,\"x\"\n3,\"a\n\nb\"\n", standard({0}, false, true),
     {{{SEQ_COMPLETED, 4, 0}, 5}}},
    {"New York and NewYork differ under unique keys", "New York,1\nNewYork,2\n", standard({0}, true),
     {{{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a blank is text and sorts before letters", "a\n b\n", standard({0}), {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"keys that differ after byte 99 are out of order", kLongB + "\n" + kLongA + "\n", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"long keys equal in every byte are duplicates", kLongA + ",1\n" + kLongA + ",2\n", standard({0}, true),
     {{{SEQ_DUPLICATE, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a doubled quote is one quote of the key", "\"a\"\"b\"\n\"a\"\"c\"\na\n", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 3}, {{SEQ_COMPLETED, 3, 0}, 3}}},
    {"a quote inside unquoted text is text", "ab\"c\nab\"d\nab\n", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 3}, {{SEQ_COMPLETED, 3, 0}, 3}}},
    {"continues after each fault in records that span lines", "b\n\"a\nx\"\na\nc\n\"b\"\n", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_ORDER, 5, 1}, 6}, {{SEQ_COMPLETED, 5, 0}, 6}}},
    {"the header may span lines", "\"h\n1\"\nb\na\n", standard({0}, false, true),
     {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a file ending inside quotes is a fault of its own that ends the check", "a\n\"b\nc\n", standard({0}),
     {{{SEQ_OPEN_QUOTE, 2, 0}, 2}, {{SEQ_OPEN_ERROR, 0, 0}, 0}}},
    {"a fault before the open quote comes first", "b\na\n\"c,d", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_OPEN_QUOTE, 3, 0}, 3}, {{SEQ_OPEN_ERROR, 0, 0}, 0}}},
    {"a header that never closes its quote is an open quote", "\"h\n", standard({0}, false, true),
     {{{SEQ_OPEN_QUOTE, 1, 0}, 1}}},
    {"a carriage return before the line feed is dropped", "a\r\na\n", standard({0}, true),
     {{{SEQ_DUPLICATE, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a carriage return inside quotes is text", "a\n\"a\r\"\r\n", standard({0}, true), {{{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a carriage return before the end of the input is dropped", "b\na\r", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a last line of carriage returns with no line feed is a record", "b\n\r\r", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"blank lines are no records, and lines still count them", "\nb\n\r\n\nc\n\na\n\n", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 7}, {{SEQ_COMPLETED, 3, 0}, 7}}},
    {"a header may follow blank lines", "\n\r\nh\n\nb\na\n", standard({0}, false, true),
     {{{SEQ_ORDER, 3, 1}, 6}, {{SEQ_COMPLETED, 3, 0}, 6}}},
    {"a short record after a blank line is numbered as a record", "a,1\n\nb\n", standard({1}),
     {{{SEQ_SHORT, 2, 1}, 3}, {{SEQ_COMPLETED, 2, 0}, 3}}},
    {"a last line of one carriage return is blank", "b\na\n\r", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a file of blank lines has no records", "\n\r\n\n", standard({0}), {{{SEQ_COMPLETED, 0, 0}, 0}}},
    {"blank lines inside quotes are text, and quoted nothing is a record", "\"a\n\n\r\n\"\n\"\"\n\n", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 5}, {{SEQ_COMPLETED, 2, 0}, 5}}},
    {"a check without keys counts no blank line", "a\n\nb\n\r\n", standard({}), {{{SEQ_COMPLETED, 2, 0}, 3}}},
    {"lines that end in a carriage return alone are records", "b\rc\r\ra\r", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"such a file's carriage returns inside quotes end lines of the record", "\"z\ry\",1\r\"a\r\rb\",2\r", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 3}, {{SEQ_COMPLETED, 2, 0}, 3}}},
    {"a carriage return alone after a first line feed is text", "b\na\rz\r\nb\rz\n", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 3, 0}, 3}}},
    {"a first carriage return with its line feed is no old line end", "b\r\na\rz\n", standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a zero byte is text", std::string("a\0b\na\0a\n", 8), standard({0}),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"a short record may span lines", "x,1\n\"y\nz\"\nw,2\n", standard({1}),
     {{{SEQ_SHORT, 2, 1}, 2}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a delimiter inside quotes is text", "\"a,z\",1\n\"a,b\",2\n", standard({1}), {{{SEQ_COMPLETED, 2, 0}, 2}}},
    {"an empty file is in order", "", standard({0}), {{{SEQ_COMPLETED, 0, 0}, 0}}},
    {"a check without keys counts the records", "b\n\"a\nc\"\na\n", standard({}), {{{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a record whose line feeds come after its keys is one record", "0\nk1,\"a\nb\"\nk0,x\n", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a file ending inside quotes after a record's keys", "0\nk1,x\nk2,\"a\nb\n", standard({0}),
     {{{SEQ_OPEN_QUOTE, 3, 0}, 3}, {{SEQ_OPEN_ERROR, 0, 0}, 0}}},
    {"a doubled quote in the key of a record over two lines", "0\n\"a\"\"b\",\"x\ny\"\n\"a\"\"a\",z\n", standard({0}),
     {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a quote that opens in the last of 128 bytes of a line goes on into the next line",
     "a\nk1," + std::string(122, 'x') + ",\"\ntail\"\nk0\n", standard({0}), {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"a quote that opens in the last of 200 bytes of a line goes on into the next line",
     "a\nk1," + std::string(194, 'x') + ",\"\ntail\"\nk0\n", standard({0}), {{{SEQ_ORDER, 3, 1}, 4}, {{SEQ_COMPLETED, 3, 0}, 4}}},
    {"an escaped quote is a quote of the key and leaves the quotes open", "\"a\\\"b\"\n\"a\\\"c\",x\na\n",
     backslashed(standard({0})), {{{SEQ_ORDER, 3, 1}, 3}, {{SEQ_COMPLETED, 3, 0}, 3}}},
    {"an escaped escape is one, and an escaped line feed is text", "\"b\\\\\"\n\"b\\\"\\\n\"\n",
     backslashed(standard({0})), {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"an escape outside quotes is text", "a\\\"b\na\\\"a\n", backslashed(standard({0})),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"an escaped quote at the end of the input leaves it inside quotes", "a\n\"b\\\"", backslashed(standard({0})),
     {{{SEQ_OPEN_QUOTE, 2, 0}, 2}, {{SEQ_OPEN_ERROR, 0, 0}, 0}}},
    {"an escaped quote in a key over 99 bytes", "\"" + kLongB + "\\\"\"\n\"" + kLongA + "\\\"\"\n",
     backslashed(standard({0})), {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
};

engine::Description numeric(engine::Description d) {
  d.keys[0].attr = engine::Attr::Numeric;
  return d;
}
const CheckCase kNumbers[] = {
    {"a NUMERIC key reads a number with blanks around it", "\" 2 \",x\n10 ,y\n 9,z\n", numeric(standard({0})),
     {{{SEQ_ORDER, 3, 1}, 3}, {{SEQ_COMPLETED, 3, 0}, 3}}},
    {"a NUMERIC key longer than 99 bytes is read whole", std::string(110, ' ') + "5\n" + std::string(110, ' ') + "4\n",
     numeric(standard({0})), {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_COMPLETED, 2, 0}, 2}}},
    {"NUMERIC keys padded alike or not compare as their numbers", "  12\n  11\n  13\n -12\n", numeric(standard({0})),
     {{{SEQ_ORDER, 2, 1}, 2}, {{SEQ_ORDER, 4, 1}, 4}, {{SEQ_COMPLETED, 4, 0}, 4}}},
    {"blanks after a NUMERIC key's number are no part of it", "12  \n12\n 1\n 1 \n", numeric(standard({0}, true)),
     {{{SEQ_DUPLICATE, 2, 1}, 2}, {{SEQ_DUPLICATE, 4, 1}, 4}, {{SEQ_COMPLETED, 4, 0}, 4}}},
};

struct Calls {
  std::vector<Answer> answers;
  std::vector<engine::Fault> faults;
  engine::Surprises surprises;
};

Calls runcase(const CheckCase& c, testing_support::Checker& checker, const std::string& path) {
  Calls run;
  int mode = SEQ_START;
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    const SeqResult r = checker.run(path.c_str(), mode, c.d);
    run.answers.push_back({r, checker.line()});
    run.faults.push_back(checker.fault());
    mode = SEQ_CONTINUE;
  }
  run.surprises = checker.surprises();
  return run;
}

class Checks : public testing::TestWithParam<CheckCase> {};

// Every path, and the fast one at blocks that cut records anywhere and in
// both of its instruction sets, gives the answers of the table, and the same
// faults and surprises.
TEST_P(Checks, AnswerAsTheTableSaysOnEveryPath) {
  const CheckCase& c = GetParam();
  const std::string path = testing_support::writefile("standard-check", c.text);
  testing_support::Checker plainchecker(testing_support::Path::Plain);
  const Calls plain = runcase(c, plainchecker, path);
  EXPECT_EQ(plain.answers, c.answers);
  // The processor's own instruction set at each block, and the baseline
  // set's 16-byte groups at two.
  const struct {
    std::size_t block;
    engine::Simd simd;
  } runs[] = {{engine::Checker::kDefaultBlock, engine::bestsimd()}, {1, engine::bestsimd()},
              {3, engine::bestsimd()},  {64, engine::bestsimd()},
              {engine::Checker::kDefaultBlock, engine::Simd::Sse2}, {64, engine::Simd::Sse2}};
  for (const auto& run : runs) {
    testing_support::Checker checker(testing_support::Path::Fast, run.block, run.simd);
    const Calls fast = runcase(c, checker, path);
    const std::string where = "block " + std::to_string(run.block) + (run.simd == engine::Simd::Sse2 ? ", SSE2" : "");
    EXPECT_EQ(fast.answers, c.answers) << where;
    EXPECT_EQ(fast.faults, plain.faults) << where;
    EXPECT_EQ(fast.surprises, plain.surprises) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(StandardRules, Checks, testing::ValuesIn(kChecks),
                         [](const auto& row) { return testname(row.param.name); });
INSTANTIATE_TEST_SUITE_P(StandardNumbers, Checks, testing::ValuesIn(kNumbers),
                         [](const auto& row) { return testname(row.param.name); });

// The fault holds the keys whole, and nothing tells of a key cut short.
TEST(StandardRules, KeepLongKeysWholeInTheFaultAndTheLastKeys) {
  const std::string path = testing_support::writefile("standard-long", kLongB + "\n" + kLongA + "\n");
  for (const auto p : {testing_support::Path::Fast, testing_support::Path::Plain}) {
    testing_support::Checker checker(p);
    ASSERT_EQ(checker.run(path.c_str(), SEQ_START, standard({0})).code, SEQ_ORDER);
    EXPECT_EQ(checker.fault().basekey(0), kLongB);
    EXPECT_EQ(checker.fault().key(0), kLongA);
    ASSERT_NE(checker.lastkeys(), nullptr);
    EXPECT_EQ(checker.lastkeys()->key(0), kLongA);
    EXPECT_EQ(checker.surprises().firstcutequal[0], 0);
    // A caller that needs no whole first and last keys keeps them cut; the
    // comparison and the fault still have them whole.
    checker.keepwholekeys(false);
    ASSERT_EQ(checker.run(path.c_str(), SEQ_START, standard({0})).code, SEQ_ORDER);
    EXPECT_EQ(checker.fault().key(0), kLongA);
    EXPECT_EQ(checker.firstkeys()->key(0), kLongB.substr(0, SEQ_FIELD_SIZE - 1));
    EXPECT_EQ(checker.lastkeys()->key(0), kLongA.substr(0, SEQ_FIELD_SIZE - 1));
  }
}

// Keys of megabytes, which outgrow the heap and then their own mapping as
// their pieces come: compared whole, kept whole in the fault, and in the
// last keys, in one pass and in parts.
TEST(StandardRules, CompareKeysOfMegabytesWholeAsTheyGrow) {
  const std::string a = std::string(3 << 20, 'k') + "a", b = std::string(3 << 20, 'k') + "b";
  const std::string quoted = "\"" + std::string(1 << 20, 'k') + "\"\"\"";  // a quote of text at its end
  const struct {
    const char* what;
    std::string text;
    int field;
    bool unique;
    int code;
    std::string base, key;  // of the fault
  } cases[] = {
      {"keys that differ in their last byte are out of order", b + ",1\n" + a + ",2\n", 0, false, SEQ_ORDER, b, a},
      {"keys equal in every byte are duplicates", a + "\n" + a + "\n", 0, true, SEQ_DUPLICATE, a, a},
      {"a key that begins the other comes first", "x,\"" + a.substr(1 << 20) + "\"\n" + "x," + a + "\n", 1, false,
       SEQ_COMPLETED, "", ""},
      {"a quoted key is its text", quoted + "\n" + quoted.substr(0, 1 << 19) + "\"\n", 0, false, SEQ_ORDER,
       std::string(1 << 20, 'k') + "\"", std::string((1 << 19) - 1, 'k')},
  };
  for (const auto& c : cases) {
    const std::string path = testing_support::writefile("standard-megabytes", c.text);
    const engine::Description d = standard({c.field}, c.unique);
    for (const auto p : {testing_support::Path::Fast, testing_support::Path::Plain}) {
      for (const int most : {1, 4}) {
        testing_support::Checker checker(p, engine::Checker::kDefaultBlock, engine::bestsimd(),
                                         {.part = 1 << 20, .most = most, .onestream = {}});
        const SeqResult r = checker.run(path.c_str(), SEQ_START, d);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.records, 2) << c.what;
        if (c.code == SEQ_COMPLETED) continue;
        EXPECT_TRUE(checker.fault().basekey(0) == c.base) << c.what;
        EXPECT_TRUE(checker.fault().key(0) == c.key) << c.what;
        ASSERT_NE(checker.lastkeys(), nullptr);
        EXPECT_TRUE(checker.lastkeys()->key(0) == c.key) << c.what;
      }
    }
  }
}

// A short record's fields are whole texts: a zero byte in one is text, on
// every path and wherever a block ends.
TEST(StandardRules, KeepZeroBytesInTheFieldsOfAShortRecord) {
  const std::string path = testing_support::writefile("standard-short-zero", "a,b\0x,c\n"s);
  const std::vector<std::string_view> want{"a", "b\0x"sv, "c"};
  for (const auto p : {testing_support::Path::Fast, testing_support::Path::Plain}) {
    for (const std::size_t block : {std::size_t{2}, engine::Checker::kDefaultBlock}) {
      testing_support::Checker checker(p, block);
      ASSERT_EQ(checker.run(path.c_str(), SEQ_START, standard({3})), (SeqResult{SEQ_SHORT, 1, 3}));
      std::vector<std::string_view> got;
      for (int i = 0; i < checker.fault().fields.count; ++i) got.push_back(checker.fault().fields[i]);
      EXPECT_EQ(got, want) << (p == testing_support::Path::Plain ? "plain" : "fast") << ", block " << block;
    }
  }
}

// A text whose first line end is a carriage return alone: by the standard
// rules each carriage return ends a line, in a file or compressed; the own
// rules read the text as today and tell of it in the surprises, which
// nothing else sets.
TEST(StandardRules, ReadLinesThatEndInACarriageReturnAloneAndTellOfThemByTheOwnRules) {
  const std::string text = "c\rb\ra\r";
  const std::string files[] = {
      testing_support::writefile("cr-lines.csv", text),
      testing_support::writefile("cr-lines.gz", testing_support::compressed(input::Kind::Gzip, text))};
  engine::Description own = standard({0});
  own.rules = engine::Rules::Own;
  for (const std::string& file : files) {
    for (const auto p : {testing_support::Path::Fast, testing_support::Path::Plain}) {
      const std::string where = file + (p == testing_support::Path::Plain ? ", plain" : ", fast");
      testing_support::Checker checker(p);
      EXPECT_EQ(checker.run(file.c_str(), SEQ_START, standard({0})), (SeqResult{SEQ_ORDER, 2, 1})) << where;
      EXPECT_FALSE(checker.surprises().crlines) << where;
      EXPECT_EQ(checker.run(file.c_str(), SEQ_START, own), (SeqResult{SEQ_COMPLETED, 1, 0})) << where;
      EXPECT_TRUE(checker.surprises().crlines) << where;
    }
  }
  for (const std::string other : {"b\r\nc\r\n", "b\nc\rz\n", "c\r", "\"a\"\x1A\rb\r"}) {
    testing_support::Checker checker;
    EXPECT_EQ(checker.run(testing_support::writefile("cr-other.csv", other).c_str(), SEQ_START, own).code,
              SEQ_COMPLETED);
    EXPECT_FALSE(checker.surprises().crlines) << testing::PrintToString(other);
  }
}

// The same rules over compressed text, and on a Checker whose last check
// was by the check's own rules.
TEST(StandardRules, ReadCompressedTextAndFollowTheOwnRulesOnOneChecker) {
  const std::string text = "1,\"a\nb\"\n2,x\n1,y\n";
  const std::string gz = testing_support::writefile("standard.gz", testing_support::compressed(input::Kind::Gzip, text));
  const std::string plain = testing_support::writefile("standard.csv", text);
  testing_support::Checker checker;
  // By the own rules the second line is a record of its own, and short.
  engine::Description own = standard({1});
  own.rules = engine::Rules::Own;
  EXPECT_EQ(checker.run(plain.c_str(), SEQ_START, own), (SeqResult{SEQ_SHORT, 2, 1}));
  EXPECT_EQ(checker.run(gz.c_str(), SEQ_START, standard({0})), (SeqResult{SEQ_ORDER, 3, 1}));
  EXPECT_EQ(checker.line(), 4);
  EXPECT_EQ(checker.run(gz.c_str(), SEQ_CONTINUE, standard({0})), (SeqResult{SEQ_COMPLETED, 3, 0}));
  // Compressed data cut short inside quotes is a read error, not a quote left open.
  std::string packed = testing_support::compressed(input::Kind::Gzip, "a\n\"b\n" + std::string(4000, 'c'));
  packed.resize(packed.size() - 12);
  const std::string cut = testing_support::writefile("standard-cut.gz", packed);
  for (const auto p : {testing_support::Path::Fast, testing_support::Path::Plain}) {
    testing_support::Checker c(p);
    EXPECT_EQ(c.run(cut.c_str(), SEQ_START, standard({0})).code, SEQ_READ_ERROR);
  }
}

}  // namespace
