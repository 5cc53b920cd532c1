// The sort-order check: comparisons, counts, and the start/continue state
// machine, on fixture files, through both the fast and the plain path.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "keytables.h"
#include "numberpairs.h"
#include "plainpath.h"
#include "reader.h"
#include "seqcheck.h"
#include "tempfiles.h"
#include "told.h"

namespace {

using testing_support::Path;
using testing_support::CHAR1;
using testing_support::NUM1;
using testing_support::NUM1DESC;
using testing_support::describe;
using testing_support::Reading;
using engine::Description;

// Plain ints, as the mode is passed on as an int: one test hands over 3, which is neither of them,
// and expects a refusal.
constexpr int START = SEQ_START, CONTINUE = SEQ_CONTINUE;
using Answer = SeqResult;

// How a Checker reads and cuts: its path, the fast path's block size,
// instruction set and the parts it cuts a file into (0: as a program does,
// only big files; else that many at every call, parts of a byte and up, on
// any disk).
struct Way {
  Path path;
  // Small blocks put block boundaries inside records and fields; the answers must not depend on
  // it.
  std::size_t block = engine::Checker::kDefaultBlock;
  engine::Simd simd = engine::Simd::Avx2;
  int parts = 0;
  // The suffix of a test's name, so it keeps to letters, digits and underscores and leaves out
  // what is at its default. Blocks of 64 bytes with Sse2 give "fast_sse2_block64", and
  // kParts5Block3 gives "fast_block3_parts5". The plain path ends early with one fixed name, so a
  // table can hold just one plain way: GoogleTest refuses two tests of the same name.
  std::string name() const {
    if (path == Path::Plain) return "plain";
    return std::string(simd == engine::Simd::Avx2 ? "fast" : "fast_sse2") +
           (block == engine::Checker::kDefaultBlock ? "" : "_block" + std::to_string(block)) +
           (parts == 0 ? "" : "_parts" + std::to_string(parts));
  }
  // The empty Split for 0 leaves the choice to the checker. Otherwise a least part of 1 byte makes
  // files of a few bytes split too, which they would not do by themselves.
  engine::Split split() const {
    if (parts == 0) return {};
    return {.part = 1, .most = parts, .onestream = {}};
  }
};
void PrintTo(const Way& w, std::ostream* os) { *os << w.name(); }
// The ways most tables run on. The default block with two parts splits at one place; blocks of 3
// bytes with up to five parts put both block ends and part ends into the middle of short records.
const Way kFast{Path::Fast}, kFastSse2{Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Sse2},
    kPlain{Path::Plain}, kParts2{Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 2},
    kParts5Block3{Path::Fast, 3, engine::Simd::Avx2, 5};

// A fresh check state on one path, as a program just started has.
struct Engine {
  // Check state lives in the checker, not in the file or in a global, so a new Engine has nothing
  // to continue.
  explicit Engine(const Way& way) : checker(way.path, way.block, way.simd, way.split()) {}
  testing_support::Checker checker;
  // The path is passed with every call, also with a continue, where it is ignored.
  Answer call(const std::string& file, int mode, const engine::Description& d) {
    return checker.run(file.c_str(), mode, d);
  }
};

// A whole check: start, then a continue after every stop.
struct CheckCase {
  const char* name;
  std::string bytes;
  Description keys;
  // An answer is the code, the number of records read so far and a position: the key at fault for
  // codes 3 and 6, the number of fields found for a short record (code 2), and 0 otherwise. A row
  // may list fewer answers than the check has stops; the rest is then not asked for.
  std::vector<Answer> answers;  // of the start and each continue
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class Check : public testing::TestWithParam<std::tuple<CheckCase, Way>> {};

// The same Engine takes all calls of a row, as a continue needs the position, count and settings
// that the call before left. Counts go on across stops: a fault at record 4 of ten is followed by
// 10 at completion, not by 6.
TEST_P(Check, AnswersInTurn) {
  const auto& [c, way] = GetParam();
  Engine e{way};
  const std::string file = testing_support::writefile(std::string("check-") + c.name, c.bytes);
  for (std::size_t i = 0; i < c.answers.size(); ++i)
    EXPECT_EQ(e.call(file, i == 0 ? START : CONTINUE, c.keys), c.answers[i]) << "call " << i + 1;
}

using A = std::vector<Answer>;
// The tables are vectors (ValuesIn), not arguments of Values: the compiler
// takes far longer over Values of as many rows, each copied into a tuple.
INSTANTIATE_TEST_SUITE_P(
    Files, Check,
    testing::Combine(
        testing::ValuesIn(std::vector<CheckCase>{
            // Counting and the end of input
            CheckCase{"empty_file_completes_with_no_records", "", describe({CHAR1}), A{{0, 0, 0}, {0, 0, 0}}},
            CheckCase{"one_record_is_only_a_base", "z\n", describe({CHAR1}), A{{0, 1, 0}}},
            CheckCase{"no_keys_accepts_everything", "b\n\na\n", describe({}), A{{0, 3, 0}}},
            CheckCase{"duplicates_never_fail", "a,1\na,1\na,1\n", describe({CHAR1, {2}}), A{{0, 3, 0}}},
            CheckCase{"continue_after_completion_reads_nothing", "a\nb\n", describe({CHAR1}), A{{0, 2, 0}, {0, 2, 0}, {0, 2, 0}}},
            // CHARACTER keys: unsigned bytes, shorter first
            CheckCase{"prefix_comes_first", "AB\nABC\n", describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"upper_case_before_lower_case", "B\na\n", describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"text_10_before_9_is_in_order", "10\n9\n", describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"text_9_before_10_is_out_of_order", "9\n10\n", describe({CHAR1}), A{{3, 2, 1}, {0, 2, 0}}},
            CheckCase{"empty_value_before_everything", ",\n!\n", describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"high_bytes_after_ascii", "~~~\n\x80\n\xFF\n", describe({CHAR1}), A{{0, 3, 0}}},
            CheckCase{"blanks_and_quotes_do_not_count", "\"a b\"\nab\n a b \nabc\n", describe({CHAR1}), A{{0, 4, 0}}},
            CheckCase{"descending_text", "b\nb\na\nc\n", describe({{1, false, true}}), A{{3, 4, 1}}},
            CheckCase{"trailing_empty_line_is_out_of_order", "a\nb\n\n", describe({CHAR1}), A{{3, 3, 1}}},
            // NUMERIC keys
            CheckCase{"number_9_before_10", "9\n10\n", describe({NUM1}), A{{0, 2, 0}}},
            CheckCase{"number_10_before_9", "10\n9\n", describe({NUM1}), A{{3, 2, 1}}},
            CheckCase{"trailing_letters_and_no_number_compare_equal", "12abc\n12\nabc\n\n0\n", describe({NUM1}), A{{3, 3, 1}}},
            CheckCase{"no_number_values_all_equal", "abc\n\n0\n-0\n", describe({NUM1}), A{{0, 4, 0}}},
            CheckCase{"exponent_hex_and_second_point", "-5\n0x10\n1.5.2\n1.5\n1e3\n1000\n", describe({NUM1}), A{{0, 6, 0}}},
            CheckCase{"descending_numbers", "10\n9\n9\n10\n", describe({NUM1DESC}), A{{3, 4, 1}}},
            CheckCase{"nan_is_in_order_both_ways", "5\n+NAN\n1\n-NAN\n0\n", describe({NUM1}), A{{0, 5, 0}}},
            CheckCase{"nan_is_in_order_descending_too", "1\n+NAN\n5\n", describe({NUM1DESC}), A{{0, 3, 0}}},
            CheckCase{"inf_after_every_number_and_equal_to_itself", "1e300\n+INF\n+INF\n5\n", describe({NUM1}), A{{3, 4, 1}}},
            CheckCase{"negative_numbers_of_one_shape", "-12.50\n-12.05\n-02.05\n-00.00\n00.00\n-0.00\n", describe({NUM1}),
                      A{{0, 6, 0}}},
            CheckCase{"negative_numbers_of_one_shape_out_of_order", "-1.05\n-1.50\n", describe({NUM1}), A{{3, 2, 1}}},
            CheckCase{"one_number_written_two_ways", "1.50\n1.5\n 1 . 5 0 \n01.5\n", describe({NUM1DESC}), A{{0, 4, 0}}},
            CheckCase{"fifteen_digits_all_count", "123456789012345\n123456789012344\n", describe({NUM1}), A{{3, 2, 1}}},
            CheckCase{"sixteen_digits_compare_exactly", "9007199254740993\n9007199254740992\n", describe({NUM1}),
                      A{{3, 2, 1}}},
            CheckCase{"long_integers_compare_exactly_after_shorter_ones",
                      "5\n1234567890123456789\n1234567890123456790\n1234567890123456789\n", describe({NUM1}),
                      A{{3, 4, 1}}},
            // Several keys
            CheckCase{"second_key_descending_in_order", "A,5\nA,3\nB,9\n", describe({CHAR1, {2, false, true}}), A{{0, 3, 0}}},
            CheckCase{"second_key_descending_fault_at_key_2", "A,3\nA,5\n", describe({CHAR1, {2, false, true}}), A{{3, 2, 2}}},
            CheckCase{"first_key_decides_without_the_second", "A,5\nB,1\n", describe({CHAR1, {2}}), A{{0, 2, 0}}},
            CheckCase{"two_keys_on_one_field", "1,x\n2,x\n", describe({CHAR1, NUM1DESC}), A{{0, 2, 0}}},
            CheckCase{"two_keys_on_one_field_equal_then_fault", "1,x\n01,x\n", describe({NUM1, CHAR1}), A{{3, 2, 2}}},
            // Faults and continues
            CheckCase{"fault_at_record_4_then_continue_to_the_end",
                      "1\n2\n3\n0\n4\n5\n6\n7\n8\n9\n", describe({CHAR1}), A{{3, 4, 1}, {0, 10, 0}}},
            CheckCase{"continue_takes_a_new_base_without_comparing", "1\n3\n2\n1\n", describe({NUM1}), A{{3, 3, 1}, {0, 4, 0}}},
            CheckCase{"every_stop_continues_onward", "3\n2\n1\n0\n", describe({NUM1}), A{{3, 2, 1}, {3, 4, 1}, {0, 4, 0}}},
            CheckCase{"short_sixth_record", "a,1\nb,1\nc,1\nd,1\ne,1\nf\ng,1\nh,1\n", describe({CHAR1, {2}}),
                      A{{2, 6, 1}, {0, 8, 0}}},
            CheckCase{"short_first_record_then_second_is_base", "only\nb,1\na,1\n", describe({CHAR1, {2}}),
                      A{{2, 1, 1}, {3, 3, 1}, {0, 3, 0}}},
            CheckCase{"fewer_fields_than_keys_is_short_even_on_one_field", "1\n2\n", describe({CHAR1, NUM1}), A{{2, 1, 1}, {2, 2, 1}, {0, 2, 0}}},
            CheckCase{"record_without_a_key_field_is_short", "1,1,5\n1,1\n1,1,3\n", describe({{3}}), A{{2, 2, 2}, {0, 3, 0}}},
            CheckCase{"first_record_without_the_key_field", "1,1\n", describe({{3}}), A{{2, 1, 2}, {0, 1, 0}}},
            // Records as read
            CheckCase{"crlf_file_checks_like_lf", "a\r\nb\r\na\r\n", describe({CHAR1}), A{{3, 3, 1}}},
            CheckCase{"carriage_returns_inside_keys_vanish", "x,a\rb\r\r\nx,\rab\ny\r,1\r0\ny,\r9\r\n",
                      describe({CHAR1, {2}}), A{{0, 4, 0}}},
            CheckCase{"carriage_returns_inside_numbers_vanish", "x,1\r0\r\nx,\r9\r\n", describe({{2, true}}), A{{3, 2, 1}}},
            CheckCase{"last_line_of_carriage_returns_is_no_record", "a\nb\n\r\r\r", describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"sub_ends_the_check", "a\nb\nc\x1A" "a\n", describe({CHAR1}), A{{0, 3, 0}}},
            CheckCase{"line_of_10000_bytes_is_one_record", std::string(10000, 'b') + "\nc\n", describe({CHAR1}),
                      A{{0, 2, 0}}},
            CheckCase{"fields_cut_to_99_bytes_compare_equal", std::string(99, 'x') + "a\n" + std::string(99, 'x') + "\n",
                      describe({CHAR1}), A{{0, 2, 0}}},
            CheckCase{"more_than_100_fields_are_fine", std::string(300, ',') + "\n" + std::string(300, ',') + "\n",
                      describe({{100}}), A{{0, 2, 0}}},
            CheckCase{"zero_byte_ends_the_text", std::string("b\0a\nb\n", 6), describe({CHAR1}), A{{0, 2, 0}}}}),
        testing::Values(kFast, kFastSse2, kPlain, kParts2, kParts5Block3)),
    [](const auto& row) {
      return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name();
    });

// Each pair of numbers as two records, by the own and the standard rules,
// ascending, descending and unique: the check answers as the numbers
// stand, exactly.
class NumberPairs : public testing::TestWithParam<std::tuple<testing_support::NumberPair, Way>> {};

// Two records give one comparison, so the answer shows directly how the pair stands. Six starts
// are made for each pair, three under each set of rules, with no continue between them, since a
// start drops whatever the one before left at a fault.
TEST_P(NumberPairs, CheckAsTheNumbersStand) {
  using testing_support::Stands;
  const auto& [c, way] = GetParam();
  Engine e{way};
  // Written once and read by all six checks. The pairs share one file name, and each test writes
  // its own bytes before reading.
  const std::string file = testing_support::writefile("numberpair", c.a + "\n" + c.b + "\n");
  // A pair may stand neither way nor equal; then both are false and all six answers are that the
  // records are in order.
  const bool less = c.stands == Stands::Less, greater = c.stands == Stands::Greater;
  for (const engine::Rules rules : {engine::Rules::Own, engine::Rules::Standard}) {
    SCOPED_TRACE(rules == engine::Rules::Own ? "own rules" : "standard rules");
    // A semicolon as delimiter keeps a comma inside a number from cutting the field, whichever
    // decimal or grouping sign the pair's format uses.
    const Reading reading{.delimiter = ';', .numbers = c.format, .rules = rules};
    Reading unique = reading;
    unique.unique = true;
    // Ascending, the pair faults if the first number is greater: record 2, key 1. Equal numbers
    // pass, because the keys are not unique here.
    EXPECT_EQ(e.call(file, START, describe({NUM1}, reading)), (greater ? Answer{3, 2, 1} : Answer{0, 2, 0}));
    // Descending turns the test round: now the smaller number first is the fault.
    EXPECT_EQ(e.call(file, START, describe({NUM1DESC}, reading)), (less ? Answer{3, 2, 1} : Answer{0, 2, 0}));
    // Under unique keys equality becomes a fault of its own, so this is the check that tells Equal
    // from a pair that cannot be ordered; the two checks before it answer both alike.
    EXPECT_EQ(e.call(file, START, describe({NUM1}, unique)),
              (greater ? Answer{3, 2, 1} : c.stands == Stands::Equal ? Answer{SEQ_DUPLICATE, 2, 1} : Answer{0, 2, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberPairs,
                         testing::Combine(testing::ValuesIn(testing_support::numberpairs()),
                                          testing::Values(kFast, kFastSse2, kPlain, kParts2, kParts5Block3)),
                         [](const auto& row) {
                           return std::get<0>(row.param).name + "_" + std::get<1>(row.param).name();
                         });

// The reading options, alone and together: another delimiter cuts fields by
// the same rules as the comma, a header line is counted and nothing else,
// and under unique keys a record equal to its base in every key is a fault.
constexpr Reading kTab{.delimiter = '\t'}, kSemicolon{.delimiter = ';'}, kHeader{.header = true},
    kUnique{.unique = true}, kTabHeaderUnique{.delimiter = '\t', .header = true, .unique = true};
// With a semicolon as delimiter "1,5", "1,25" and "0,5" read as 1, 1 and 0, so the fault is at
// record 3 and not at 2. In "h b a z y" with a header, record 3 is below record 2; the continue
// takes z as its base without comparing it and stops at y, record 5. The header counts as record 1
// but is neither short nor a base, so "h" before "1,a" is no fault under a key on field 2. A
// duplicate is told at the last key, hence position 2 with two keys.
INSTANTIATE_TEST_SUITE_P(
    Options, Check,
    testing::Combine(
        testing::ValuesIn(std::vector<CheckCase>{
            // A delimiter in place of the comma
            CheckCase{"semicolon_cuts_and_a_comma_is_text", "x;b,1\nx;a,2\n", describe({CHAR1}, kSemicolon),
                      A{{0, 2, 0}}},
            CheckCase{"decimal_comma_ends_a_number", "k;1,5\nk;1,25\nk;0,5\n", describe({{2, true}}, kSemicolon),
                      A{{3, 3, 1}, {0, 3, 0}}},
            CheckCase{"tab_cuts_fields", "b\t1\na\t2\n", describe({{2, true}}, kTab), A{{0, 2, 0}}},
            CheckCase{"tab_is_text_when_not_the_delimiter", "a\tb;1\na\tc;0\n", describe({CHAR1, {2}}, kSemicolon),
                      A{{0, 2, 0}}},
            CheckCase{"quoted_delimiter_is_text", "\"a;c\";1\n\"a;b\";0\n", describe({CHAR1, {2}}, kSemicolon),
                      A{{3, 2, 1}}},
            CheckCase{"blanks_and_carriage_returns_still_go", "a b\t1\r\nab\t0\r\n", describe({CHAR1, {2}}, kTab),
                      A{{3, 2, 2}}},
            CheckCase{"record_lacking_the_key_field_by_the_delimiter", "a;b\na,b\n", describe({{2}}, kSemicolon),
                      A{{2, 2, 1}, {0, 2, 0}}},
            CheckCase{"letter_as_delimiter", "1x9\n2x0\n", describe({{2, true}, CHAR1}, {.delimiter = 'x'}),
                      A{{3, 2, 1}}},
            // A header line
            CheckCase{"header_is_neither_compared_nor_the_base", "zname\na\nb\n", describe({CHAR1}, kHeader),
                      A{{0, 3, 0}}},
            CheckCase{"header_only_file_is_in_order", "name\n", describe({CHAR1}, kHeader), A{{0, 1, 0}}},
            CheckCase{"empty_file_with_a_header", "", describe({CHAR1}, kHeader), A{{0, 0, 0}}},
            CheckCase{"short_header_is_no_fault", "h\n1,a\n2,b\n", describe({{2}}, kHeader), A{{0, 3, 0}}},
            CheckCase{"fault_at_record_3_is_found", "h\nb\na\nc\n", describe({CHAR1}, kHeader), A{{3, 3, 1}, {0, 4, 0}}},
            CheckCase{"continue_passes_over_no_further_line", "h\nb\na\nz\ny\n", describe({CHAR1}, kHeader),
                      A{{3, 3, 1}, {3, 5, 1}, {0, 5, 0}}},
            // Unique keys
            CheckCase{"equal_key_is_a_duplicate", "a\nb\nb\nc\n", describe({CHAR1}, kUnique), A{{6, 3, 1}, {0, 4, 0}}},
            CheckCase{"numbers_equal_as_numbers_are_duplicates", "1\n1.0\n2\n", describe({NUM1}, kUnique),
                      A{{6, 2, 1}, {0, 3, 0}}},
            CheckCase{"duplicate_needs_every_key_equal", "a,1\na,2\na,2\n", describe({CHAR1, {2}}, kUnique),
                      A{{6, 3, 2}, {0, 3, 0}}},
            CheckCase{"descending_duplicate", "b\nb\n", describe({{1, false, true}}, kUnique), A{{6, 2, 1}}},
            CheckCase{"values_equal_in_their_first_99_bytes_are_duplicates",
                      std::string(99, 'x') + "a\n" + std::string(99, 'x') + "b\n", describe({CHAR1}, kUnique),
                      A{{6, 2, 1}}},
            CheckCase{"nan_equals_nothing", "+NAN\n+NAN\n", describe({NUM1}, kUnique), A{{0, 2, 0}}},
            CheckCase{"no_keys_no_duplicates", "a\na\n", describe({}, kUnique), A{{0, 2, 0}}},
            CheckCase{"record_after_a_fault_is_only_a_base", "b\na\na\n", describe({CHAR1}, kUnique),
                      A{{3, 2, 1}, {0, 3, 0}}},
            // Together
            CheckCase{"tab_file_with_a_header_and_unique_keys", "id\tname\nA\tx\nA\ty\nA\t\"y\"\nB\tz\n",
                      describe({CHAR1, {2}}, kTabHeaderUnique), A{{6, 4, 2}, {0, 5, 0}}},
            CheckCase{"header_equal_to_the_first_record_is_no_duplicate", "a\na\n", describe({CHAR1}, kTabHeaderUnique),
                      A{{0, 2, 0}}}}),
        testing::Values(kFast, kFastSse2, kPlain, kParts2, kParts5Block3)),
    [](const auto& row) {
      return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name();
    });

// Lines far longer than a read: each is one record, however the reads cut
// it.  Most rows put a long line between two short ones whose key values it
// must equal exactly (ascending keys, so anything else is a fault), with the
// bytes that change a key (quotes, blanks, carriage returns, quoted commas)
// standing at and across byte 9,999 and the default block's end, and the
// check then reads three records.  The others stop at a record that only
// counting whole lines numbers right.
//
// A line of `length` bytes before its line feed, of 'f's with `middle`
// written in at `at`.
std::string line(std::size_t length, std::size_t at, const std::string& middle) {
  // The middle is written over the 'f's, not put between them. In line(20000, 9996, quotedmiddle)
  // its eight bytes take offsets 9996 to 10003 and the length stays 20000. `at` must not be beyond
  // `length`, or replace() throws.
  std::string s(length, 'f');
  s.replace(at, middle.size(), middle);
  return s + "\n";
}
// `count` fields of `text`, each with its comma.
std::string fields(int count, const std::string& text) {
  std::string s;
  for (int i = 0; i < count; ++i) s += text + ",";
  return s;
}
// Two comparisons pin the long line's key from both sides: against the first short line a key that
// is too small is a fault at record 2, and against the last one a key that is too great is a fault
// at record 3.
std::string around(const std::string& shortline, const std::string& longline) {
  return shortline + longline + shortline;
}

// The comma inside the quotes is text and the blank is dropped. A reader that lost track of the
// quotes at a boundary would cut the field at that comma and get k.
const std::string quotedkey = "f,\"k, 1\",z\n";                    // key 2 is k,1
// Its first comma ends the field of 'f's before it and its last one starts the field after it, so
// the key is field 2 of the long line as well.
const std::string quotedmiddle = ",\"k, 1\",";                       // the same, in a long line
// Without the carriage returns this is quotedmiddle byte for byte. They stand on both sides of
// each quote and comma, so a boundary nearly anywhere in it has one next to it.
const std::string crmiddle = "\r,\"\rk\r,\r \r1\r\"\r,\r";           // and again, with carriage returns
const std::string numberkey = "f,1000.5,z\n";                        // key 2 is 1000.5
// Blanks inside and a trailing zero make the text 1000.50, which differs from 1000.5 as text and
// equals it as a number.
const std::string numbermiddle = ",\" 1 000.50\",";                  // the same number
// The long line follows the 11 bytes of quotedkey, so byte 262133 of it is byte 262144 of the
// file. A middle written at edge - 3 has its comma, opening quote and k before the boundary and
// the quoted comma just after it; crmiddle at edge - 6 is cut at the same comma.
const std::size_t edge = 262144 - quotedkey.size();                  // the default block's end, in a long line


class LongLines : public testing::TestWithParam<std::tuple<CheckCase, Way>> {};

// The file is still written, as the checker opens it by its path, but its bytes come from memory.
// The rows reach 1 MiB, and one of the ways reads a single byte at a time.
TEST_P(LongLines, AreOneRecordEach) {
  const auto& [c, way] = GetParam();
  Engine e{way};
  const std::string file = testing_support::writefile(std::string("long-") + c.name, c.bytes);
  // Must come before the first call, so that the start already reads from memory.
  e.checker.setread(testing_support::memoryread(c.bytes));  // blocks of a byte with no system call each
  for (std::size_t i = 0; i < c.answers.size(); ++i)
    EXPECT_EQ(e.call(file, i == 0 ? START : CONTINUE, c.keys), c.answers[i]) << "call " << i + 1;
}

// Both on field 2, so that the key stands behind a long first field; one compares text and the
// other numbers.
const Description key2 = describe({{2}}), number2 = describe({{2, true}});
// For field 100, 99 fields of 201 bytes and a comma make 19998 bytes; with k and the line feed the
// line is 20000. The line of 'f's with a single comma has two fields, so a key on field 3 makes it
// short with position 2. Where 0x1A stands after byte 10003 of the long line, the key before it is
// complete, the line counts as record 2 and the short line after it is not read. The fault after a
// long line is at record 3 however many reads the long line took.
INSTANTIATE_TEST_SUITE_P(
    Files, LongLines,
    testing::Combine(
        testing::ValuesIn(std::vector<CheckCase>{
            CheckCase{"quoted_key_across_byte_9999_of_9998", around(quotedkey, line(9998, 9993, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"quoted_key_across_byte_9999_of_9999", around(quotedkey, line(9999, 9994, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"quoted_key_across_byte_9999_of_10000", around(quotedkey, line(10000, 9995, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"quoted_key_across_byte_9999_of_20000", around(quotedkey, line(20000, 9996, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"quoted_key_across_the_block_of_1_MiB", around(quotedkey, line(1 << 20, edge - 3, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"key_with_crs_across_byte_9999", around(quotedkey, line(10010, 9990, crmiddle)), key2,
                      A{{0, 3, 0}}},
            CheckCase{"key_with_crs_across_the_block_of_1_MiB", around(quotedkey, line(1 << 20, edge - 6, crmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"number_across_byte_9999", around(numberkey, line(20000, 9993, numbermiddle)), number2,
                      A{{0, 3, 0}}},
            CheckCase{"key_behind_a_field_of_1_MiB", around(quotedkey, line((1 << 20) + 30, 1 << 20, quotedmiddle)),
                      key2, A{{0, 3, 0}}},
            CheckCase{"quoted_comma_at_byte_9999_is_text",
                      around("f,\"a,b\",k\n", line(10020, 9996, ",\"a,b\",k,")), describe({{3}}), A{{0, 3, 0}}},
            CheckCase{"key_at_field_100_of_a_line_of_20000_bytes",
                      around(std::string(99, ',') + "k\n", fields(99, std::string(201, 'v')) + "k\n"), describe({{100}}),
                      A{{0, 3, 0}}},
            CheckCase{"sub_inside_a_long_line_ends_the_input",
                      quotedkey + line(10005, 9990, quotedmiddle).substr(0, 10003) + "\x1A" "\n" + quotedkey,
                      key2, A{{0, 2, 0}}},
            CheckCase{"sub_at_byte_9999_ends_the_input", "a\n" + std::string(9999, 'b') + "\x1A" "a\n", describe({CHAR1}),
                      A{{0, 2, 0}}},
            CheckCase{"last_line_of_20000_bytes_needs_no_line_feed", "a\n" + std::string(20000, 'b'), describe({CHAR1}),
                      A{{0, 2, 0}}},
            CheckCase{"zero_byte_ends_the_text_of_a_long_line",
                      "a\n" + std::string("a\0", 2) + std::string(20000, 'z') + "\nb\n", describe({CHAR1}), A{{0, 3, 0}}},
            CheckCase{"fault_after_a_long_line_counts_lines", "b\n" + line(20000, 0, "c") + "a\nd\n", describe({CHAR1}),
                      A{{3, 3, 1}, {0, 4, 0}}},
            CheckCase{"long_line_lacking_the_key_field_is_short", "a,b,c\n" + line(20000, 10000, ",") + "a,b,d\n",
                      describe({{3}}), A{{2, 2, 2}, {0, 3, 0}}}}),
        testing::Values(kPlain, Way{Path::Fast, 1}, Way{Path::Fast, 3}, Way{Path::Fast, 64},
                        Way{Path::Fast, 4096}, kFast, Way{Path::Fast, 64, engine::Simd::Sse2}, kFastSse2,
                        kParts2, kParts5Block3)),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name(); });

// What a check tells beside each answer (testing_support::told): the texts
// compared at a fault, as cut, and the surprises of the records read so far.
using Told = std::vector<std::string>;
struct TellCase {
  const char* name;
  std::string bytes;
  Description keys;
  // As many calls are made as there are texts. Surprises add up over the calls of one check, while
  // the fault texts belong to the latest answer and are empty after a completion.
  Told told;  // of the start and each continue
};
void PrintTo(const TellCase& c, std::ostream* os) { *os << c.name; }
class Telling : public testing::TestWithParam<std::tuple<TellCase, Way>> {};

// Compares the whole text of told(), so a surprise that a row does not list is a failure as much
// as one that is missing.
TEST_P(Telling, WhatWasComparedAndWhatMaySurprise) {
  const auto& [c, way] = GetParam();
  Engine e{way};
  const std::string file = testing_support::writefile(std::string("tell-") + c.name, c.bytes);
  for (std::size_t i = 0; i < c.told.size(); ++i)
    EXPECT_EQ(testing_support::told(e.checker, e.call(file, i == 0 ? START : CONTINUE, c.keys)), c.told[i])
        << "call " << i + 1;
}

// Exactly the length to which a key is cut. On its own it is whole; with one more byte it is cut,
// and only then can equality be a surprise.
const std::string x99 = std::string(99, 'x');
// In "7, empty, -, .5, 12abc, +INF, x, -.5e1" the empty text reads as 0 and falls below 7, a fault
// at record 2. The continue takes - as its base and stops at x, again 0, after +INF; by then
// records 2, 3 and 7 held no number and 12abc went on after its own. The number at endmark is one
// more than the records read: 3 after two records, whether the mark stands at a line's start or
// inside it. Texts with zero bytes are built with an explicit length, since a plain literal would
// end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Files, Telling,
    testing::Combine(
        testing::ValuesIn(std::vector<TellCase>{
            // The texts at a fault
            TellCase{"order_shows_every_key_of_both_records_as_compared", "a,88.10\n\"a\", 9 0.00\r\n",
                     describe({CHAR1, {2, true, true}}),
                     Told{"{3, 2, 2} fault [a > a | 88.10 > 90.00] surprises []",
                          "{0, 2, 0} fault [] surprises []"}},
            TellCase{"duplicate_shows_texts_equal_as_numbers", "1\n1.0\n", describe({NUM1}, kUnique),
                     Told{"{6, 2, 1} fault [1 > 1.0] surprises []"}},
            TellCase{"short_record_shows_its_fields_as_cut", "a,b,c\n\" x, y\",\tz\r\na,b,c\n", describe({{3}}),
                     Told{"{2, 2, 2} fault [x,y | \tz] surprises []", "{0, 3, 0} fault [] surprises []"}},
            TellCase{"short_record_longer_than_a_read", "a,b,c\n\"" + std::string(300, 'y') + "\"," + x99 + "z\n", describe({{3}}),
                     Told{"{2, 2, 2} fault [" + std::string(99, 'y') + " | " + x99 + "] surprises []"}},
            TellCase{"empty_line_is_one_empty_field", "a,b\n\n", describe({{2}}),
                     Told{"{2, 2, 1} fault [] surprises [emptylines 1 first 2; ]"}},
            TellCase{"keys_cut_to_99_bytes", x99 + "b,2\n" + x99 + "a,1\n", describe({CHAR1, {2, true}}),
                     Told{"{3, 2, 2} fault [" + x99 + " > " + x99 + " | 2 > 1] surprises [cutequal k1 at 2; ]"}},
            // Texts with no number under a NUMERIC key, which read as 0
            TellCase{"ids_under_a_numeric_key", "AC1003\nAC1001\nAC1002\n", describe({NUM1}),
                     Told{"{0, 3, 0} fault [] surprises [nonumber k1 3 first 1; ]"}},
            TellCase{"what_holds_a_number_and_what_does_not", "7\n\n-\n.5\n12abc\n+INF\nx\n-.5e1\n", describe({NUM1}),
                     Told{"{3, 2, 1} fault [7 > ] surprises [nonumber k1 1 first 2; emptylines 1 first 2; ]",
                          "{3, 7, 1} fault [+INF > x] surprises [nonumber k1 3 first 2; morethan k1 1 first 5 [12abc]; emptylines 1 first 2; ]",
                          "{0, 8, 0} fault [] surprises [nonumber k1 3 first 2; morethan k1 1 first 5 [12abc]; emptylines 1 first 2; ]"}},
            // Texts that go on after their number, of which only the number is compared
            TellCase{"a_decimal_comma_goes_on_after_the_number", "a;10,50\na;10,20\na;10\n",
                     describe({CHAR1, {2, true}}, {.delimiter = ';'}),
                     Told{"{0, 3, 0} fault [] surprises [morethan k2 2 first 1 [10,50]; ]"}},
            TellCase{"read_with_a_decimal_comma_it_is_out_of_order", "a;10,50\na;10,20\n",
                     describe({CHAR1, {2, true}}, {.delimiter = ';', .numbers = engine::kCommaDecimal}),
                     Told{"{3, 2, 2} fault [a > a | 10,50 > 10,20] surprises []"}},
            TellCase{"grouped_thousands_in_quotes", "\"1,234.56\"\n\"999.5\"\n", describe({NUM1}, {.numbers = {'.', ','}}),
                     Told{"{3, 2, 1} fault [1,234.56 > 999.5] surprises []"}},
            TellCase{"plain_decimals_and_blanks_are_all_number", "2 .5\n1.5\n-3\n", describe({NUM1DESC}),
                     Told{"{0, 3, 0} fault [] surprises []"}},
            TellCase{"a_point_under_a_decimal_comma_reads_as_nothing", "1.5\n2\n.5\n", describe({NUM1}, {.numbers = engine::kCommaDecimal}),
                     Told{"{3, 2, 1} fault [1.5 > 2] surprises []", "{0, 3, 0} fault [] surprises [nonumber k1 1 first 3; ]"}},
            TellCase{"header_and_short_records_are_not_looked_at", "id,n\nx\n1,a\n", describe({NUM1, {2}}, kHeader),
                     Told{"{2, 2, 1} fault [x] surprises []", "{0, 3, 0} fault [] surprises []"}},
            // Keys equal only in their first 99 bytes
            TellCase{"cut_keys_that_compare_equal", x99 + "1\n" + x99 + "2\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises [cutequal k1 at 2; ]"}},
            TellCase{"one_cut_and_one_of_99_bytes", x99 + "\n" + x99 + "1\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises [cutequal k1 at 2; ]"}},
            TellCase{"99_bytes_and_blanks_and_quotes_are_not_cut", x99 + " \"\" \n" + x99 + "\"\"\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"a_cut_key_after_the_deciding_one_is_not_compared", "a," + x99 + "1\nb," + x99 + "2\n",
                     describe({CHAR1, {2}}), Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"a_key_shared_by_two_keys_is_cut_for_both", x99 + "1,\n" + x99 + "2,\n", describe({CHAR1, NUM1}),
                     Told{"{0, 2, 0} fault [] surprises [cutequal k1 at 2; nonumber k2 2 first 1; cutequal k2 at 2; ]"}},
            // A zero byte that ended a record's text before its keys were cut
            TellCase{"zero_bytes_in_a_key_field_are_told", std::string("a,1\nb,2\0x\nc,3\nd,\0\ne,\"\0\",5\n", 26),
                     describe({CHAR1, {2}}), Told{"{0, 5, 0} fault [] surprises [zeroended 3 first 2; ]"}},
            TellCase{"a_zero_byte_past_the_keys_changes_nothing", std::string("a,1,\0x\nb,2\0\n", 12), describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"a_zero_byte_in_the_last_key_field_is_told", std::string("a,1\nb,2\0\n", 9), describe({{2}}),
                     Told{"{0, 2, 0} fault [] surprises [zeroended 1 first 2; ]"}},
            // Empty lines, which the standard rules pass over, read as records
            TellCase{"empty_lines_and_lines_of_carriage_returns_are_told", "\n\r\n\r\r\na\nb\n", describe({CHAR1}),
                     Told{"{0, 5, 0} fault [] surprises [emptylines 3 first 1; ]"}},
            TellCase{"blanks_and_a_zero_byte_are_no_empty_line", std::string("\n \n\0\na\n", 7), describe({CHAR1}),
                     Told{"{0, 4, 0} fault [] surprises [zeroended 1 first 3; emptylines 1 first 1; ]"}},
            TellCase{"short_empty_lines_are_told_too", "a,1\n\n\r\nb,2\n", describe({{2}}),
                     Told{"{2, 2, 1} fault [] surprises [emptylines 1 first 2; ]",
                          "{2, 3, 1} fault [] surprises [emptylines 2 first 2; ]",
                          "{0, 4, 0} fault [] surprises [emptylines 2 first 2; ]"}},
            TellCase{"carriage_returns_longer_than_a_read", "a\n" + std::string(300, '\r') + "\nb\n", describe({CHAR1}),
                     Told{"{3, 2, 1} fault [a > ] surprises [emptylines 1 first 2; ]",
                          "{0, 3, 0} fault [] surprises [emptylines 1 first 2; ]"}},
            TellCase{"an_empty_header_line_is_no_record", "\n\na\n", describe({CHAR1}, kHeader),
                     Told{"{0, 3, 0} fault [] surprises [emptylines 1 first 2; ]"}},
            // A 0x1A that ended the input with text after it
            TellCase{"text_after_the_end_mark_is_told", "a\nb\n\x1A" "c\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises [endmark 3; ]"}},
            TellCase{"an_end_mark_inside_a_line_is_told", "a\nb\x1A" "c\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises [endmark 3; ]"}},
            TellCase{"line_ends_and_end_marks_after_it_are_not", "a\nb\n\x1A\r\n\x1A\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"text_far_after_the_end_mark_is_told", "a\n\x1A" + std::string(70000, '\n') + "x", describe({CHAR1}),
                     Told{"{0, 1, 0} fault [] surprises [endmark 2; ]"}},
            // A record at fault whose quotes stay open at its line end, as quoted text over lines leaves them
            TellCase{"short_records_of_a_text_over_three_lines", "1,\"a\nb\nc\",2\n", describe({CHAR1, {3}}),
                     Told{"{2, 1, 2} fault [1 | a] surprises [openquote 1; ]",
                          "{2, 2, 1} fault [b] surprises [openquote 1; ]",
                          "{2, 3, 1} fault [c,2] surprises [openquote 1; ]",
                          "{0, 3, 0} fault [] surprises [openquote 1; ]"}},
            TellCase{"the_closing_line_out_of_order", "b,\"note\na\",x\n", describe({CHAR1}),
                     Told{"{3, 2, 1} fault [b > a,x] surprises [openquote 2; ]",
                          "{0, 2, 0} fault [] surprises [openquote 2; ]"}},
            TellCase{"a_long_line_at_fault_with_its_quotes_open", "b\na\"" + std::string(300, 'q') + "\n",
                     describe({CHAR1}),
                     Told{"{3, 2, 1} fault [b > a" + std::string(98, 'q') + "] surprises [openquote 2; ]"}},
            TellCase{"open_quotes_where_the_check_goes_on_are_not_looked_at", "a,\"x\nb\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"a_fault_with_its_quotes_closed_is_not_told", "b,\"x\"\na,\"\"\"\"\n", describe({CHAR1}),
                     Told{"{3, 2, 1} fault [b > a] surprises []"}},
            // A byte-order mark at the start is no text
            TellCase{"byte_order_mark_at_the_start_is_passed_over", "\xEF\xBB\xBF" "a\nb\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"byte_order_mark_elsewhere_is_text", "b\n\xEF\xBB\xBF" "a\n", describe({CHAR1}),
                     Told{"{0, 2, 0} fault [] surprises []"}},
            TellCase{"byte_order_mark_alone", "\xEF\xBB\xBF", describe({CHAR1}), Told{"{0, 0, 0} fault [] surprises []"}},
            TellCase{"two_bytes_of_a_mark_are_text", "\xEF\xBB" "a\nb\n", describe({CHAR1}),
                     Told{"{3, 2, 1} fault [\xEF\xBB" "a > b] surprises []"}}}),
        testing::Values(kFast, kFastSse2, kPlain, kParts2, kParts5Block3, Way{Path::Fast, 1}, Way{Path::Fast, 64})),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name(); });

// GoogleTest builds a new fixture for every test, so each test starts with a checker that has not
// checked anything, on the way given as the parameter.
class States : public testing::TestWithParam<Way> {
 protected:
  Engine e{GetParam()};
  // A single ascending text key on field 1, for the tests that are about the state and not about
  // the keys.
  const Description one = describe({CHAR1});
  // The prefix keeps these files apart from those of the other suites.
  std::string file(const char* name, const std::string& bytes) {
    return testing_support::writefile(std::string("state-") + name, bytes);
  }
};

// A record of the check before whose text a zero byte ended before its
// keys were cut leaves nothing behind for a check with no keys, which cuts
// nothing and so has no record cut short.
TEST_P(States, AStartForgetsTheRecordsOfTheCheckBefore) {
  // The explicit 9 counts the zero byte and the line feed after it, which a plain literal would
  // lose.
  const std::string zeroed = file("zeroed", std::string("a,1\nb,2\0\n", 9));
  EXPECT_EQ(e.call(zeroed, START, describe({{2}})), (Answer{0, 2, 0}));
  EXPECT_EQ(e.checker.surprises().zeroended, 1);
  const std::string plain = file("nozero", "b\na\nc\n");
  EXPECT_EQ(e.call(plain, START, describe({})), (Answer{0, 3, 0}));
  // Compared with a fresh Surprises as a whole, so a count of any kind left over from the first
  // check is seen, not just zeroended.
  EXPECT_EQ(e.checker.surprises(), engine::Surprises{});
}

// Code 1 stands for a check that has no file: nothing was ever opened, so there is nothing to go
// on in. The answer is the same as for a path that cannot be opened, and must not be 0, which a
// caller would take for a file in order.
TEST_P(States, ContinueBeforeAnyStartIsNoSuccess) {
  EXPECT_EQ(e.call("", CONTINUE, one), (Answer{1, 0, 0}));
}

// The start on a path that does not exist ends the completed check before it. If that check were
// kept, the continue would repeat its success, {0, 2, 0}, for a file the caller no longer means.
TEST_P(States, ContinueAfterAFailedOpenIsNoSuccess) {
  const std::string good = file("good", "a\nb\n");
  EXPECT_EQ(e.call(good, START, one), (Answer{0, 2, 0}));
  EXPECT_EQ(e.call("/nonexistent/input", START, one), (Answer{1, 0, 0}));
  EXPECT_EQ(e.call(good, CONTINUE, one), (Answer{1, 0, 0}));
}

TEST_P(States, UnopenableFilesGiveResult1) {
  // In turn a path that does not exist, a directory, a device that would never end, and an empty
  // path. All get the same answer, with no records counted.
  for (const char* path : {"/nonexistent/input", "/tmp", "/dev/zero", ""})
    EXPECT_EQ(e.call(path, START, one), (Answer{1, 0, 0})) << path;
}

TEST_P(States, AStartEndsTheCheckUnderWay) {
  const std::string first = file("first", "b\na\nc\nd\n");
  const std::string second = file("second", "x\nw\n");
  // Stops with two records unread, so there is a check under way for the next start to end.
  EXPECT_EQ(e.call(first, START, one), (Answer{3, 2, 1}));
  EXPECT_EQ(e.call(first, START, one), (Answer{3, 2, 1}));  // the same again, counted from 1
  EXPECT_EQ(e.call(second, START, one), (Answer{3, 2, 1}));
  // The second file has no record after its fault at record 2, so the count stays 2. A continue in
  // the first file would have read c and d and answered with 4.
  EXPECT_EQ(e.call(first, CONTINUE, one), (Answer{0, 2, 0}));  // on in the second file
}

TEST_P(States, ContinueIgnoresThePathAndUsesTheKeysItIsGiven) {
  const std::string f = file("rekey", "a,2\nb,1\nc,9\nd,8\n");
  // The text keys are 2, 1, 9, 8: the second is below the first.
  EXPECT_EQ(e.call(f, START, describe({{2}})), (Answer{3, 2, 1}));
  // The record with 9 is the new base and 8 follows it in descending order, so the check
  // completes. With the ascending keys of the start, record 4 would have been a fault.
  EXPECT_EQ(e.call("/nonexistent", CONTINUE, describe({{2, false, true}})), (Answer{0, 4, 0}));
}

TEST_P(States, UnusableKeyTablesAreRefusedAndLeaveTheCheckAlone) {
  const std::string f = file("badkeys", "b\na\nc\n");
  // Leaves the check at record 2 with one record to come. The last line of the test goes on from
  // here, after all the refusals.
  ASSERT_EQ(e.call(f, START, one), (Answer{3, 2, 1}));
  Description eleven, negative;
  // Only the count is set, to one above the greatest number of keys and to one below zero: the
  // count has to be refused before any key is looked at.
  eleven.nkeys = 11;
  negative.nkeys = -1;
  // describe() counts fields from 1, so 0 is before the first field and 101 beyond the last one a
  // key can use. The last table has a good first key, so checking the first alone is not enough.
  const Description past100 = describe({{101}}), before1 = describe({{0}}), badsecond = describe({CHAR1, {101}});
  // Ints that seqcheck() takes and no key means: order 0 would make a
  // CHARACTER key ignored and a NUMERIC one descending.
  static const int field0[] = {0}, attr0[] = {0}, attr1[] = {1}, attr2[] = {2}, attrminus[] = {-1};
  static const int ascending[] = {1}, order0[] = {0}, order2[] = {2};
  // Casts are needed because the enumerations have no such values, yet a caller can pass any int
  // through the C interface.
  Description badattr = one, badorder = one;  // enumerators that are no Attr and no Order
  badattr.keys[0].attr = static_cast<engine::Attr>(2);
  badorder.keys[0].order = static_cast<engine::Order>(-1);
  std::vector<Description> bad = {eleven, negative, past100, before1, badsecond, badattr, badorder,
                                  engine::keytable(1, field0, attr0, order0), engine::keytable(1, field0, attr1, order2),
                                  engine::keytable(1, field0, attr2, ascending),
                                  engine::keytable(1, field0, attrminus, ascending)};
  // Bytes that the reading rules already give a meaning, as quote, blank, line end or end of
  // input, or that end a text. As delimiters they would mean two things at once.
  for (const char delimiter : {'"', ' ', '\r', '\n', '\0', '\x1A'}) bad.push_back(describe({CHAR1}, {.delimiter = delimiter}));
  for (const Description& d : bad) {
    // Starts are refused as well as continues, and before they touch the check under way. This
    // differs from a start that fails to open its file, which does end that check.
    EXPECT_EQ(e.call(f, START, d), (Answer{5, 0, 0}));
    EXPECT_EQ(e.call(f, CONTINUE, d), (Answer{5, 0, 0}));
  }
  // A mode that is neither start nor continue, with keys that are good.
  EXPECT_EQ(e.call(f, 3, one), (Answer{5, 0, 0}));
  static const int field[] = {0};
  // A null table for a count of one key has to turn into a description that is refused, not be
  // read.
  EXPECT_EQ(e.call(f, START, engine::keytable(1, field, nullptr, field)), (Answer{5, 0, 0}));
  // Record 3 is the new base and the last record. Had any start above been carried out, the check
  // would have stopped at record 2 again or had nothing to continue.
  EXPECT_EQ(e.call(f, CONTINUE, one), (Answer{0, 3, 0}));  // the check went on untouched
}

TEST_P(States, AFileThatShrinksUnderTheCheckIsAReadError) {
  std::string bytes;
  // After the eleventh number a line with 0 is put in, which is record 12 and below the one before
  // it. The start stops there, with nearly all of the 1.6 MB still to be read.
  for (int i = 0; i < 200000; ++i) bytes += std::to_string(1000000 + i) + (i == 10 ? "\n0\n" : "\n");
  const std::string f = file("shrinks", bytes);
  EXPECT_EQ(e.call(f, START, one), (Answer{3, 12, 1}));
  // Cuts the file to less than what has been checked already, so the rest that the continue
  // expects is gone.
  ASSERT_EQ(::truncate(f.c_str(), 100), 0);
  const Answer a = e.call(f, CONTINUE, one);
  EXPECT_EQ(a.code, 4);
  EXPECT_EQ(a.position, 0);
  // No exact count: records that were in the buffer before the cut may still be taken, and how
  // many depends on the block size and the parts.
  EXPECT_GE(a.records, 12);
  // A read error ends the check for good, so a second continue does not try the file again.
  EXPECT_EQ(e.call(f, CONTINUE, one), (Answer{1, 0, 0}));  // nothing left to continue
}

// A file cut while a call reads it, behind, at or ahead of where that call
// reads: when a read reaches byte `trigger`, the file is cut to `keep` bytes
// (or to where that read starts, for kAtTheRead).  On a split check the
// cuts land in either half.
constexpr unsigned long long kAtTheRead = ~0ull;
struct Cut {
  const char* name;
  // Both are byte offsets in a file of 1,600,000 bytes, whose middle is at 800,000.
  unsigned long long trigger, keep;
};
// With two parts, a trigger of 800,000 is reached by reads in the second half, while one of
// 100,000 can already be reached in the first. The last row takes away nothing but the final line
// feed. A last line needs none, so all 200,000 records could still be read and be in order; just
// the size shows that the file was cut.
const Cut kCuts[] = {
    {"behind_the_reading_point", 800000, 400000},
    {"at_the_reading_point", 800000, kAtTheRead},
    {"ahead_of_the_reading_point_in_the_first_half", 100000, 300000},
    {"ahead_of_the_reading_point_in_the_second_half", 100000, 1400000},
    {"behind_the_second_halfs_reading_point", 1000000, 900000},
    {"at_the_second_halfs_reading_point", 1000000, kAtTheRead},
    {"just_short_of_the_end", 0, 1599999},
};

TEST_P(States, AFileCutUnderTheCheckIsAReadErrorWhereverTheCut) {
  // The cuts stand between reads of the default size; reads of a few bytes
  // would take half a million calls a cut and meet nothing new.
  if (GetParam().block < 4096) GTEST_SKIP() << "tiny reads";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += std::to_string(1000000 + i) + "\n";  // 1,600,000 bytes
  for (const Cut& c : kCuts) {
    // Written anew for each cut, because the one before left it shortened.
    const std::string f = file("cut", bytes);
    // Parts of a split check may read at the same time. The exchange lets one of these reads make
    // the cut and keeps the others from cutting again at their own offsets.
    std::atomic<bool> cut{false};
    // Captures the loop's variables by reference, so it must not be used after this turn of the
    // loop.
    e.checker.setread([&](int fd, void* into, std::size_t n, unsigned long long at) -> long {
      // The offset is tested first: with the exchange in front, a read before the trigger would
      // use up the one cut without making it.
      if (at >= c.trigger && !cut.exchange(true)) {
        // The file is cut before this very read is made, so with kAtTheRead the read starts at the
        // new end and gets no bytes.
        EXPECT_EQ(::truncate(f.c_str(), static_cast<off_t>(c.keep == kAtTheRead ? at : c.keep)), 0);
      }
      return input::readat(fd, into, n, at);
    });
    const Answer a = e.call(f, START, one);
    // The records themselves are all in order, so a reader that took the shorter length for the
    // end of the file would answer 0 here.
    EXPECT_EQ(a.code, SEQ_READ_ERROR) << c.name;
    EXPECT_EQ(a.position, 0) << c.name;
    // No read failed in this case, so there is no system error to name and the checker gives a
    // text of its own.
    EXPECT_EQ(e.checker.readerror(), "the file is shorter than at the start") << c.name;
    EXPECT_EQ(e.call(f, CONTINUE, one), (Answer{1, 0, 0})) << c.name;
    // Sets the default reading again before `cut`, `f` and the function that refers to them go
    // away.
    e.checker.setread(nullptr);
  }
}

TEST_P(States, AFileThatReportsNoSizeIsReadToItsEnd) {
  // Files under /proc report a size of 0 whatever they hold.
  EXPECT_EQ(e.call("/proc/version", START, {}), (Answer{0, 1, 0}));
  const Answer a = e.call("/proc/self/mountinfo", START, {});
  EXPECT_EQ(a.code, 0);
  // The number of mounts differs between machines, so the test asks for more than one and no exact
  // number.
  EXPECT_GT(a.records, 1);
}

// A read that fails at offset `good` of the file, as a failing disk does.
engine::Checker& failat(engine::Checker& checker, off_t good) {
  // The offset is captured by value, as the function is called long after failat() has returned.
  checker.setread([good](int fd, void* into, std::size_t n, unsigned long long at) -> long {
    if (at >= static_cast<unsigned long long>(good)) return -EIO;
    // A read that would cross `good` is shortened to end there, and the next one starts at it and
    // fails. All bytes before the offset are thus delivered at any block size, which makes the
    // counts below exact. The subtraction cannot go below zero after the test above it.
    return ::pread(fd, into, std::min(n, static_cast<std::size_t>(good - at)), static_cast<off_t>(at));
  });
  return checker;
}

TEST_P(States, AReadThatFailsEndsTheCheckWithTheRecordsReadSoFar) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";  // 8 bytes a record
  const std::string f = file("failing", bytes);
  // Under a start: the records wholly read before the failure count.
  failat(e.checker, 8 * 50000 + 3);
  // The failure is at byte 400,003: 50,000 records of 8 bytes and three bytes of the next, which
  // is not counted as its line was not read to an end.
  EXPECT_EQ(e.call(f, START, one), (Answer{4, 50000, 0}));
  EXPECT_EQ(e.checker.readerror(), "Input/output error");  // the read function's own error
  EXPECT_EQ(e.call(f, CONTINUE, one), (Answer{1, 0, 0}));  // nothing left to continue
  // Under a continue: the check stops at a fault, then reading fails.
  const std::string g = file("failing-later", "2\n1\n" + bytes);
  // The first call on the new file has to read well, so the failing function is taken out before
  // it.
  e.checker.setread(nullptr);
  EXPECT_EQ(e.call(g, START, one), (Answer{3, 2, 1}));
  // The two short lines take 4 bytes and 70,000 records follow, so the failure stands exactly at a
  // record's start and the count is 70,002, the two lines included.
  failat(e.checker, 4 + 8 * 70000);
  EXPECT_EQ(e.call(g, CONTINUE, one), (Answer{4, 70002, 0}));
  // Drops the check along with the error text. The continue after it finds nothing to go on with,
  // and a new start works as on a fresh checker.
  e.checker.reset();
  EXPECT_EQ(e.checker.readerror(), "") << "a reset forgets it";
  EXPECT_EQ(e.call(g, CONTINUE, one), (Answer{1, 0, 0}));  // nothing to continue
  EXPECT_EQ(e.call(g, START, one), (Answer{3, 2, 1}));
  // A stop at a fault is no read error, so the text stays empty although the answer is not 0. The
  // failure offset lies far behind record 2.
  EXPECT_EQ(e.checker.readerror(), "");  // only after a read error
}

TEST_P(States, ADeletedFileIsReadToItsEnd) {
  const std::string f = file("deleted", "b\na\nc\nd\n");
  EXPECT_EQ(e.call(f, START, one), (Answer{3, 2, 1}));
  ASSERT_EQ(::unlink(f.c_str()), 0);
  // On POSIX systems an unlinked file stays readable through a descriptor that is open. The check
  // keeps its file open between calls; opening the path again for a continue would fail here.
  EXPECT_EQ(e.call(f, CONTINUE, one), (Answer{0, 4, 0}));
}

INSTANTIATE_TEST_SUITE_P(Paths, States, testing::Values(kFast, kFastSse2, kPlain, kParts2, kParts5Block3),
                         [](const auto& row) { return row.param.name(); });

// The C interface carries no state in its arguments, so the check between calls is one that
// seqcheck() keeps itself. Count and position come back through pointers, the code as the return
// value.
TEST(SeqCheck, KeepsItsOwnCheckBetweenCalls) {
  const std::string f = testing_support::writefile("public", "a\nc\nb\nd\n");
  // Field 0 is the first one here, attribute 0 is a CHARACTER key and order 1 is ascending.
  const int ptr[] = {0}, attr[] = {0}, order[] = {1};
  long long records = 0;
  int position = 0;
  // The record b after c is the fault, at record 3 of 4, so one record is left for the continue
  // further down.
  EXPECT_EQ(seqcheck(f.c_str(), START, 1, ptr, attr, order, &records, &position), 3);
  EXPECT_EQ(records, 3);
  EXPECT_EQ(position, 1);
  // A Checker of another user's making knows nothing of that check.
  engine::Checker other;
  // A new Checker answers that it has nothing to continue, while the check of seqcheck() is still
  // at record 3. The call after it completes with 4 records, so the two did not disturb each
  // other.
  EXPECT_EQ(other.run("", CONTINUE, describe({CHAR1})), (Answer{1, 0, 0}));
  EXPECT_EQ(seqcheck("", CONTINUE, 1, ptr, attr, order, &records, &position), 0);
  EXPECT_EQ(records, 4);
  // A start that opens nothing leaves nothing to continue.
  EXPECT_EQ(seqcheck("", START, 1, ptr, attr, order, &records, &position), 1);
  // The completed check is gone after the failed start: a continue now answers 1 and no longer 0.
  EXPECT_EQ(seqcheck("", CONTINUE, 1, ptr, attr, order, &records, &position), 1);
}

TEST_P(States, TwoCheckersInterleavedAnswerAsEachAlone) {
  const std::string a = file("alone-a", "1\n3\n2\n5\n4\n6\n");
  const std::string b = file("alone-b", "b,9\na,8\nc\nd,1\nd,2\ne,0\n");
  // The second description sorts field 2 as a number, descending, so "d,1" before "d,2" is a fault
  // at key 2.
  const Description ka = describe({NUM1}), kb = describe({CHAR1, {2, true, true}});
  // Runs one file from start to completion on a checker of its own and collects the answers. It
  // goes on after short records and order faults, the stops these two files can give, and ends at
  // any other code.
  const auto alone = [&](const std::string& f, const Description& k) {
    Engine solo{GetParam()};
    std::vector<Answer> out{solo.call(f, START, k)};
    while (out.back().code == 2 || out.back().code == 3) out.push_back(solo.call(f, CONTINUE, k));
    return out;
  };
  const std::vector<Answer> wanta = alone(a, ka), wantb = alone(b, kb);
  // File a stops at 2 after 3 and at 4 after 5, then completes. File b stops at "a,8", at the
  // short record "c" and at "d,2", then completes. The sizes are asserted so that the loop below
  // really has continues to interleave.
  ASSERT_EQ(wanta.size(), 3u);
  ASSERT_EQ(wantb.size(), 4u);
  Engine other{GetParam()};
  std::vector<Answer> gota{e.call(a, START, ka)}, gotb{other.call(b, START, kb)};
  // The start of each check is already in, so the loop begins at 1. The checks differ in length,
  // and each is continued just as often as it was when alone.
  for (std::size_t i = 1; i < std::max(wanta.size(), wantb.size()); ++i) {
    // Passing the other check's file shows more than a path that does not exist would: if the path
    // were used, the call would still find a file, but its records would give other answers.
    if (i < wanta.size()) gota.push_back(e.call(b, CONTINUE, ka));  // the path is the other's: ignored
    if (i < wantb.size()) gotb.push_back(other.call(a, CONTINUE, kb));
  }
  // Equal to the answers of the checks run alone, so neither checker shares position, base or
  // count with the other.
  EXPECT_EQ(gota, wanta);
  EXPECT_EQ(gotb, wantb);
}

}  // namespace
