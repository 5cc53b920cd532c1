// Splitting one line into fields: delspace, then splitcsv.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record.h"
#include "seqcheck.h"

namespace {

struct SplitCase {
  const char* name;
  std::string line;  // bytes of the line as read, line feed included where it has one
  std::vector<std::string> fields;
};

// The line comes by value because delspace() edits it in place. Each row is copied out up to its
// zero byte, so the rows that earlier calls left in the static array past the count never reach
// the result.
std::vector<std::string> split(std::string line, int maxfields = 100) {
  static char fields[100][100];
  line.push_back('\0');
  delspace(line.data());
  const int n = splitcsv(maxfields, line.data(), fields);
  return {fields, fields + n};
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// The cases run under the suite name Lines/Split, so the plain TEST(Split, ...) tests below can
// share the name without using this fixture.
class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheseFields) { EXPECT_EQ(split(GetParam().line), GetParam().fields); }

using F = std::vector<std::string>;
// The lambda makes each case's name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    testing::Values(
        SplitCase{"empty_line_is_one_empty_field", "\n", F{""}},
        SplitCase{"no_text_at_all_is_one_empty_field", "", F{""}},
        SplitCase{"trailing_comma_adds_an_empty_field", "a,b,\n", F{"a", "b", ""}},
        SplitCase{"three_commas_are_four_empty_fields", ",,,", F{"", "", "", ""}},
        SplitCase{"blanks_vanish_everywhere", " x , y \n", F{"x", "y"}},
        SplitCase{"blanks_inside_a_field_vanish", "a b,1 000", F{"ab", "1000"}},
        SplitCase{"comma_inside_quotes_stays", "\"a, b\",z", F{"a,b", "z"}},
        SplitCase{"doubled_quote_inside_quotes_vanishes", "\"a\"\"b\"", F{"ab"}},
        SplitCase{"quote_toggles_mid_field", "a\"b,z\"w", F{"ab,zw"}},
        SplitCase{"unclosed_quote_swallows_later_commas", "\"a,b", F{"a,b"}},
        SplitCase{"tab_stays_in_its_field", "\tx", F{"\tx"}},
        SplitCase{"line_feed_inside_quotes_is_dropped", "\"a\n", F{"a"}},
        SplitCase{"zero_byte_ends_the_text", std::string("a,b\0,z", 6), F{"a", "b"}},
        SplitCase{"high_bytes_stay", "\xE3\x81\x82,\xFF", F{"\xE3\x81\x82", "\xFF"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Split, KeepsAtMostMaxfieldsFieldsAndIgnoresTheRest) {
  std::string line;
  // 150 numbers, each with a comma after it, make 151 fields, the last one empty; with room for
  // 100, the last one kept is "99".
  for (int i = 0; i < 150; ++i) line += std::to_string(i) + ",";
  const auto fields = split(line);
  ASSERT_EQ(fields.size(), 100u);
  EXPECT_EQ(fields[99], "99");
  EXPECT_EQ(split("a,b,c,d", 2), (F{"a", "b"}));
  EXPECT_EQ(split("a,b", 0), F{});
}

// 99 bytes and the closing zero byte fill a 100-byte row. The long fields stand next to each other
// and before "z", so an overrun or a miscount would show in a neighbour.
TEST(Split, CutsAFieldTo99BytesWithoutChangingTheCount) {
  const std::string longfield(250, 'x');
  const auto fields = split(longfield + ",\"" + longfield + "\",z");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], std::string(99, 'x'));
  EXPECT_EQ(fields[1], std::string(99, 'x'));
  EXPECT_EQ(fields[2], "z");
}

// After five fields and then two, rows 2 to 4 still hold "c", "d" and "e": only the returned count
// tells which rows belong to the current line.
TEST(Split, LeavesBuffersAboveTheFieldsFoundAsTheyWere) {
  char fields[100][100];
  char five[] = "a,b,c,d,e";
  char two[] = "x,y";
  ASSERT_EQ(splitcsv(100, five, fields), 5);
  ASSERT_EQ(splitcsv(100, two, fields), 2);
  EXPECT_STREQ(fields[1], "y");
  EXPECT_STREQ(fields[2], "c");
  EXPECT_STREQ(fields[4], "e");
}

// Another delimiter splits by the same rules; the comma is then text.
struct DelimiterCase {
  const char* name;
  char delimiter;
  std::string line;
  std::vector<std::string> fields;
};
void PrintTo(const DelimiterCase& c, std::ostream* os) { *os << c.name; }

class SplitBy : public testing::TestWithParam<DelimiterCase> {};

TEST_P(SplitBy, GivesTheseFields) {
  static char fields[100][100];
  std::string line = GetParam().line;
  // No delspace() runs first here, so blanks in a case's line would reach splitfields().
  const int n = engine::splitfields(100, line.c_str(), fields, GetParam().delimiter);
  EXPECT_EQ(std::vector<std::string>(fields, fields + n), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitBy,
    testing::Values(DelimiterCase{"semicolon_and_a_comma_that_is_text", ';', "a;1,5;", F{"a", "1,5", ""}},
                    DelimiterCase{"tab_inside_quotes_is_text", '\t', "\"a\tb\"\tc,d", F{"a\tb", "c,d"}},
                    DelimiterCase{"high_byte", '\xFF', "x\xFFy", F{"x", "y"}},
                    DelimiterCase{"comma_is_splitcsv", ',', "a,\"b,c\"", F{"a", "b,c"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Split, DelspaceRemovesOnlyBlanksInPlace) {
  char line[] = "  a\tb \"c d\"\r\n ";
  // This compares pointers: delspace() returns the buffer it was given. The next check compares
  // the text, where five blanks are gone, the quoted one included, while tab, carriage return and
  // line feed stay.
  EXPECT_EQ(delspace(line), line);
  EXPECT_STREQ(line, "a\tb\"cd\"\r\n");
}

}  // namespace
