// Where checks meet: the keys of the first and last records a check cut,
// on every path, and the rule that puts one record after another's.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "headernames.h"
#include "keytables.h"
#include "plainpath.h"
#include "seam.h"
#include "seqcheck.h"
#include "tempfiles.h"
#include "told.h"

namespace {

using engine::Description;
using testing_support::MemFile;
using testing_support::Path;
using engine::RecordKeys;
using testing_support::CHAR1;
using testing_support::describe;
using testing_support::NUM1;
using testing_support::NUM1DESC;

// The texts go through a vector because of() is handed one sequence of views. Some rows build
// their texts as temporaries, such as x120 + "b", which are gone by the time a test runs, so the
// RecordKeys a row stores must hold texts of its own and not these views.
RecordKeys keys(std::initializer_list<std::string_view> texts) {
  const std::vector<std::string_view> v(texts);
  return RecordKeys::of(v);
}

// One pair of records that meet at a seam, already reduced to their keys. Nothing is read from a
// file here, so the count of records in the expected answer is 0 in every row, and a row differs
// by its code and by the position of the key that decided.
struct SeamCase {
  const char* name;
  Description d;
  RecordKeys before, after;
  SeqResult answer;
};
// Found by GoogleTest through argument-dependent lookup when it prints a parameter, so a failing
// case shows its name and not the bytes of its keys. It has to stay in the namespace of the type
// to be found.
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }
class Seam : public testing::TestWithParam<SeamCase> {};

// Runs the seam rule alone, with no Checker. The expected codes are those a check gives for the
// same two records standing one after the other in a single file.
TEST_P(Seam, ComparesAsTheCheckDoes) {
  const SeamCase& c = GetParam();
  EXPECT_EQ(engine::compareseam(c.d, c.before, c.after), c.answer);
}

// Longer than the 99 bytes of a key text that count. With "b" or "a" added, the first difference
// stands at byte 121, so the two texts compare equal and under unique keys are a duplicate.
const std::string x120(120, 'x');
// In "bytes_unsigned" z is 0x7A and the other text starts with 0xC3: as unsigned bytes 122 comes
// before 195, while as signed ones 0xC3 would be negative and the order would turn. 1e3 before
// 999.5 is a fault because 1000 is the greater number. NaN compares neither less nor greater, so
// it passes. A duplicate names the last key, 2 of 2, since it takes all keys to be equal; an order
// fault names the first key that differs. Records with different numbers of keys are refused, not
// compared as far as they go.
INSTANTIATE_TEST_SUITE_P(
    Keys, Seam,
    testing::Values(
        SeamCase{"bytes_in_order", describe({CHAR1}), keys({"AC1001"}), keys({"AC1009"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"bytes_falling", describe({CHAR1}), keys({"AC1009"}), keys({"AC1001"}), {SEQ_ORDER, 0, 1}},
        SeamCase{"bytes_unsigned", describe({CHAR1}), keys({"z"}), keys({"\xC3\xA9"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"equal_is_in_order", describe({CHAR1}), keys({"a"}), keys({"a"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"equal_under_unique_is_a_duplicate", describe({CHAR1, {2}}, {.unique = true}), keys({"a", "b"}),
                 keys({"a", "b"}), {SEQ_DUPLICATE, 0, 2}},
        SeamCase{"numbers_not_bytes", describe({NUM1}), keys({"9"}), keys({"10"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"numbers_of_another_shape", describe({NUM1}), keys({"1e3"}), keys({"999.5"}), {SEQ_ORDER, 0, 1}},
        SeamCase{"equal_numbers_unique", describe({NUM1}, {.unique = true}), keys({"1"}), keys({"1.0"}),
                 {SEQ_DUPLICATE, 0, 1}},
        SeamCase{"descending", describe({NUM1DESC}), keys({"10"}), keys({"9"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"descending_rising", describe({NUM1DESC}), keys({"-2"}), keys({"-1"}), {SEQ_ORDER, 0, 1}},
        SeamCase{"nan_is_in_order", describe({NUM1}), keys({"+NAN"}), keys({"-5"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"second_key_decides", describe({CHAR1, {2, true}}), keys({"a", "5"}), keys({"a", "4"}),
                 {SEQ_ORDER, 0, 2}},
        SeamCase{"first_key_decides_before_the_second", describe({CHAR1, {2, true}}), keys({"a", "5"}),
                 keys({"b", "4"}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"texts_kept_to_99_bytes", describe({CHAR1}, {.unique = true}), keys({x120 + "b"}),
                 keys({x120 + "a"}), {SEQ_DUPLICATE, 0, 1}},
        SeamCase{"no_keys_is_in_order", describe({}), keys({}), keys({}), {SEQ_COMPLETED, 0, 0}},
        SeamCase{"another_number_of_keys", describe({CHAR1}), keys({"a", "b"}), keys({"a"}), {SEQ_BAD_KEYS, 0, 0}},
        SeamCase{"a_refused_description", describe({{101}}), keys({"a"}), keys({"a"}), {SEQ_BAD_KEYS, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

// The first and last records' keys after each call of a whole check, on
// the plain path, the fast one and the fast one cut into parts at every call.
struct EdgeCase {
  const char* name;
  std::string bytes;
  Description d;
  // Its length sets how many calls are made: one text makes a start alone, three make a start and
  // two continues.
  std::vector<std::string> told;  // after the start and each continue: answer, then edgetexts()
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
struct Way {
  const char* name;
  Path path;
  // Has no bearing on the expected texts: a row must give the same edges with blocks of 3 bytes as
  // with the default block.
  std::size_t block;
  // The most parts a call may cut the file into; 0 keeps the default Split.
  int parts;
};
class Edges : public testing::TestWithParam<std::tuple<EdgeCase, Way>> {};

// One Checker makes all calls of a row, so the first record found by the start must still be told
// after later continues, while the last one moves on with the reading.
TEST_P(Edges, AreTheFirstAndLastRecordsCut) {
  const auto& [c, way] = GetParam();
  engine::Split split;
  // A least part of 1 byte lets even these files of a few bytes be cut. First and last records
  // then come from different parts, and their numbers must still count from the start of the file.
  if (way.parts > 0) split = {.part = 1, .most = way.parts, .onestream = {}};
  testing_support::Checker checker(way.path, way.block, engine::bestsimd(), split);
  const std::string file = testing_support::writefile(std::string("edge-") + c.name, c.bytes);
  for (std::size_t i = 0; i < c.told.size(); ++i) {
    const SeqResult r = checker.run(file.c_str(), i == 0 ? SEQ_START : SEQ_CONTINUE, c.d);
    // Code and count are put into the same string as the edges, so one comparison covers them all.
    // The position is left out here; the tests of the check's answers compare it.
    EXPECT_EQ("{" + std::to_string(r.code) + ", " + std::to_string(r.records) + "} " +
                  testing_support::edgetexts(checker),
              c.told[i])
        << "call " << i + 1;
  }
}

using T = std::vector<std::string>;
// Key 1 is the text of field 1 and key 2 the number in field 2, so a record of one field is short
// under it.
const Description kKeys2 = describe({CHAR1, {2, true}});
INSTANTIATE_TEST_SUITE_P(
    Files, Edges,
    testing::Combine(
        testing::Values(
            EdgeCase{"ordered", "a,1\nb,2\nc,3\n", kKeys2, T{"{0, 3} first 1 [a | 1] last 3 [c | 3]"}},
            EdgeCase{"empty", "", kKeys2, T{"{0, 0} first - last -"}},
            EdgeCase{"header_only", "k,n\n", describe({CHAR1, {2, true}}, {.header = true}),
                     T{"{0, 1} first - last -"}},
            EdgeCase{"header_passed_over", "k,n\nb,1\nc,2\n", describe({CHAR1, {2, true}}, {.header = true}),
                     T{"{0, 3} first 2 [b | 1] last 3 [c | 2]"}},
            EdgeCase{"keys_as_cut", "\" a b\" , 1\r\n", kKeys2, T{"{0, 1} first 1 [ab | 1] last 1 [ab | 1]"}},
            EdgeCase{"short_first_records_passed_over", "a\nb\nc,1\nd,2\n", kKeys2,
                     T{"{2, 1} first - last -", "{2, 2} first - last -", "{0, 4} first 3 [c | 1] last 4 [d | 2]"}},
            EdgeCase{"short_last_record_passed_over", "a,1\nb,2\nc\n", kKeys2,
                     T{"{2, 3} first 1 [a | 1] last 2 [b | 2]", "{0, 3} first 1 [a | 1] last 2 [b | 2]"}},
            EdgeCase{"record_at_fault_is_the_last", "b,1\na,2\n", kKeys2,
                     T{"{3, 2} first 1 [b | 1] last 2 [a | 2]", "{0, 2} first 1 [b | 1] last 2 [a | 2]"}},
            EdgeCase{"short_right_after_a_fault", "b,1\na,2\nc\n", kKeys2,
                     T{"{3, 2} first 1 [b | 1] last 2 [a | 2]", "{2, 3} first 1 [b | 1] last 2 [a | 2]",
                       "{0, 3} first 1 [b | 1] last 2 [a | 2]"}},
            EdgeCase{"duplicate_is_the_last", "a,1\na,1\n", describe({CHAR1, {2, true}}, {.unique = true}),
                     T{"{6, 2} first 1 [a | 1] last 2 [a | 1]", "{0, 2} first 1 [a | 1] last 2 [a | 1]"}},
            EdgeCase{"no_keys_cut_every_record", "x\ny\n", describe({}), T{"{0, 2} first 1 [] last 2 []"}},
            EdgeCase{"input_ended_by_0x1A", "a,1\nb,2\n\x1A" "c,3\n", kKeys2,
                     T{"{0, 2} first 1 [a | 1] last 2 [b | 2]"}},
            EdgeCase{"csv_records_over_lines_kept_with_the_lines_they_start_on",
                     "\"h\ni\",n\nb,1\n\"c\nc\",2\na,3\nd,\"4\n\n\"\n",
                     describe({CHAR1, {2, true}}, {.header = true, .rules = engine::Rules::Standard}),
                     T{"{3, 4} first 2 (line 3) [b | 1] last 4 (line 6) [a | 3]",
                       "{0, 5} first 2 (line 3) [b | 1] last 5 (line 7) [d | 4\n\n]"}},
            EdgeCase{"csv_open_quote_leaves_the_record_before_it_the_last", "b\n\"i\nj\"\n\"a\"\"\n",
                     describe({CHAR1}, {.rules = engine::Rules::Standard}),
                     T{"{8, 3} first 1 [b] last 2 [i\nj]"}}),
        testing::Values(Way{"plain", Path::Plain, engine::Checker::kDefaultBlock, 0},
                        Way{"fast", Path::Fast, engine::Checker::kDefaultBlock, 0},
                        Way{"fast_parts2", Path::Fast, engine::Checker::kDefaultBlock, 2},
                        Way{"fast_block3_parts5", Path::Fast, 3, 5})),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name; });

// A read error leaves no record known to be the last, and the first as it was.
TEST(Edges, NoLastRecordAfterAReadError) {
  for (const Path path : {Path::Plain, Path::Fast}) {
    // Blocks of 4 bytes match the 4 bytes of a record, so the fast path has taken in whole records
    // before it asks for offset 8.
    testing_support::Checker checker(path, 4, engine::bestsimd(), {.part = 0});
    const std::string file = testing_support::writefile("edge-readerror", "a,1\nb,2\nc,3\nd,4\n");
    // A read function reports failure as a negative error number. The test is on where a read
    // starts: one that starts below 8 is passed on at its full length and may go beyond it. How
    // many records come in before the failure therefore depends on the path's read size, and the
    // count is not compared below.
    checker.setread([](int fd, void* into, std::size_t n, unsigned long long at) -> long {
      if (at >= 8) return -EIO;
      return input::readat(fd, into, n, at);
    });
    const SeqResult r = checker.run(file.c_str(), SEQ_START, kKeys2);
    EXPECT_EQ(r.code, SEQ_READ_ERROR);
    // The first record was cut before the failure and stays known. Records after it were read too,
    // but none of them can be called the last of the file, so the dash is expected on both paths.
    EXPECT_EQ(testing_support::edgetexts(checker), "first 1 [a | 1] last -") << (path == Path::Plain ? "plain" : "fast");
  }
}

// The header line that places keys named by its columns, cut by the
// check's own rules: a CRLF line end, blanks, quotes and an escape byte as
// the records' are, a name missing or twice, a header too wide to tell.
struct HeaderCase {
  const char* name;
  Description d;
  // One name for each key, by index; an empty one leaves that key on the field it has.
  std::vector<std::string> names;
  const char* text;
  engine::HeaderNames::Outcome outcome;
  // Counted from 0, fields and keys alike. For None and TooWide the test does not look at it.
  int field;  // Found: the field of the named key 1; Missing, Twice: the key refused
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
class HeaderNames : public testing::TestWithParam<HeaderCase> {};

// The standard rules with a choice of escape byte, which describe() is not needed for, as the test
// adds its two keys itself.
Description standard(char escape = '\0') {
  Description d;
  d.rules = engine::Rules::Standard;
  d.escape = escape;
  return d;
}

TEST_P(HeaderNames, PlaceTheNamedKeysOnTheFieldsOfTheHeaderAsCut) {
  const HeaderCase& c = GetParam();
  // readheader() writes the fields it finds into the description, and the parameter is const and
  // shared, so the test works on a copy.
  Description d = c.d;
  d.header = true;
  // Both keys start on field 0, counted from 0. In the Found rows the name stands at field 1, so
  // key 1 has to be moved for the row to pass; a key left where it was shows as 0.
  d.key(0).key(0);
  MemFile file;
  engine::Checker checker;
  const int fd = ::open(file.set(c.text).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SeqResult r;
  // Takes the open descriptor and leaves the checker in the middle of a check, behind the header,
  // which is why the test goes on with a continue and not with a start.
  const engine::HeaderNames h = engine::readheader(checker, fd, c.names, d, r);
  EXPECT_EQ(h.outcome, c.outcome);
  if (c.outcome == engine::HeaderNames::Found) {
    EXPECT_EQ(d.keys[1].field, c.field);
    // Completing proves that the records after the header are read with the keys as placed: "a,1"
    // and "b,2" are in order under both keys.
    EXPECT_EQ(checker.run(fd, SEQ_CONTINUE, d).code, SEQ_COMPLETED);
  } else if (c.outcome != engine::HeaderNames::None && c.outcome != engine::HeaderNames::TooWide) {
    EXPECT_EQ(h.key, c.field);
  }
  // The checker was handed this descriptor by the test, so its check is dropped before the
  // descriptor is closed.
  checker.reset();
  ::close(fd);
}

// SEQ_MAX_FIELDS names, each with a comma after it, make one field more than the maximum, the last
// one empty. The name looked for, h1, is the second field and well inside the limit, yet the
// header as a whole is refused.
const std::string kWide = [] {
  std::string s;
  for (int i = 0; i < SEQ_MAX_FIELDS; ++i) s += "h" + std::to_string(i) + ",";
  return s + "\na,1\n";
}();

// The same header " Order Date" is matched by "OrderDate" under the own rules, which drop blanks,
// and by " Order Date" under the standard ones, which keep them. For "id,id" the refused key is 0,
// the one that carries the name.
INSTANTIATE_TEST_SUITE_P(
    Keys, HeaderNames,
    testing::Values(HeaderCase{"crlf_line_end", Description(), {"", "price"}, "id,price\r\na,1\r\nb,2\r\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"crlf_line_end_standard", standard(), {"", "price"}, "id,price\r\na,1\r\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"blanks_dropped_by_the_own_rules", Description(), {"", "OrderDate"}, "id, Order Date\na,1\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"blanks_kept_by_the_standard_rules", standard(), {"", " Order Date"}, "id, Order Date\na,1\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"quoted_with_a_delimiter", standard(), {"", "a,b"}, "id,\"a,b\"\na,1\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"escaped_quote", standard('\\'), {"", "a\"b"}, "id,\"a\\\"b\"\na,1\n", engine::HeaderNames::Found, 1},
                    HeaderCase{"missing", Description(), {"id", "cost"}, "id,price\n", engine::HeaderNames::Missing, 1},
                    HeaderCase{"twice", Description(), {"id", ""}, "id,id\n", engine::HeaderNames::Twice, 0},
                    HeaderCase{"too_wide", Description(), {"", "h1"}, kWide.c_str(), engine::HeaderNames::TooWide, 0},
                    HeaderCase{"no_header_line", Description(), {"", "id"}, "", engine::HeaderNames::None, 0}),
    [](const testing::TestParamInfo<HeaderCase>& c) { return std::string(c.param.name); });

// Which record of the files so far the next file's first is compared
// with: the last of the nearest file read whole with records, unless that
// record was at fault; none after a file that was cut.
TEST(Seams, KeepTheLastRecordOfTheNearestFileReadWholeWithRecords) {
  // Seams is fed by hand here: end() closes one file and first() compares the next file's first
  // record with the base kept. The calls build on each other, so their order matters.
  Description d;
  d.key(0);
  const RecordKeys b = keys({"b"}), a = keys({"a"}), c = keys({"c"});
  using Ended = engine::Seams::Ended;
  engine::Seams seams;
  EXPECT_EQ(seams.first(d, a).code, SEQ_COMPLETED) << "nothing before the first file";
  seams.end(Ended::Whole, 3, 1, 0, &b, "p1");
  // The base is "b": "a" falls below it and "c" does not. Asking twice shows that first() does not
  // use the base up.
  EXPECT_EQ(seams.first(d, a).code, SEQ_ORDER);
  EXPECT_EQ(seams.first(d, c).code, SEQ_COMPLETED);
  seams.end(Ended::Whole, 0, 1, 0, nullptr, "empty");
  EXPECT_EQ(seams.lastfile(), "p1") << "a file without records keeps the one before";
  // The one record of p2 is the one at fault. The base from p1 is not taken up again: there is
  // none until another file ends well.
  seams.end(Ended::Whole, 1, 1, 1, &c, "p2");
  EXPECT_EQ(seams.last(), nullptr) << "a last record at fault is no base";
  // The same fault number with a count of 2: the fault was at record 1, the last record is another
  // one, and so it is a base.
  seams.end(Ended::Whole, 2, 1, 1, &c, "p3");
  ASSERT_NE(seams.last(), nullptr);
  EXPECT_EQ(seams.lastfile(), "p3");
  // Keys are handed in here as well, but a file that was cut drops them and the base of p3 too.
  seams.end(Ended::Cut, 5, 1, 0, &b, "p4");
  EXPECT_EQ(seams.last(), nullptr) << "a file that was cut leaves no base";
}

}  // namespace
