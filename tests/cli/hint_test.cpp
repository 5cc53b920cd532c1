// Which option the warning for a number with more after it offers, and
// which -t a file's first lines, cut too short, hint at.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "wording.h"

namespace {

// Two table-driven suites check advice texts by exact comparison, so a change of wording fails a
// row. The first builds a description with one numeric key and passes a text to numberhint; the
// second passes a header and a record to likelydelimiter and turns its result into words with
// delimiterwords. In both, an empty expected string means that no advice is given.
struct HintCase {
  const char* name;
  const char* text;
  char delimiter;
  engine::NumberFormat numbers;
  const char* hint;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HintCase; a failing row is then shown by its name rather than as raw bytes.
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
class Hints : public testing::TestWithParam<HintCase> {};

TEST_P(Hints, OfferTheOptionThatReadsTheWholeText) {
  const HintCase& c = GetParam();
  engine::Description d;
  d.key(0, engine::Attr::Numeric);
  d.delimiter = c.delimiter;
  d.numbers = c.numbers;
  EXPECT_EQ(cli::numberhint(d, c.text), c.hint);
}

constexpr engine::NumberFormat kPoint = engine::kPointDecimal;
// A single comma with exactly three digits after it is ambiguous, so 1,234 gets both options,
// while 1,2345 cannot be a thousands group and 12,345,678 cannot hold a decimal comma. With ',' as
// the delimiter, 10,50 also needs --quoted-numbers, since unquoted it would split into two fields.
INSTANTIATE_TEST_SUITE_P(
    Texts, Hints,
    testing::Values(
        HintCase{"decimal_comma", "10,50", ';', kPoint, "--decimal-comma"},
        HintCase{"points_between_thousands_and_a_decimal_comma", "1.234,56", ';', kPoint, "--decimal-comma"},
        HintCase{"points_between_thousands", "1.234.567", ';', kPoint, "--decimal-comma"},
        HintCase{"commas_between_thousands_then_decimals", "1,234.56", ';', kPoint, "--thousands=,"},
        HintCase{"two_groups_of_thousands", "12,345,678", ';', kPoint, "--thousands=,"},
        HintCase{"one_group_of_three_may_be_either", "1,234", ';', kPoint, "--decimal-comma or --thousands=,"},
        HintCase{"four_digits_after_the_comma", "1,2345", ';', kPoint, "--decimal-comma"},
        HintCase{"quoted_in_a_comma_file", "10,50", ',', kPoint, "--decimal-comma --quoted-numbers"},
        HintCase{"units", "12kg", ';', kPoint, ""},
        HintCase{"a_comma_and_no_digit", "12,", ';', kPoint, ""},
        HintCase{"none_under_another_format", "1,5.2", ';', engine::kCommaDecimal, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// A file's first lines as read (nullopt: not known), the delimiter, and
// the hint's words ("" for none).
struct DelimiterCase {
  const char* name;
  std::optional<std::string_view> header;
  std::optional<std::string_view> record;
  char delimiter;
  const char* words;
};
void PrintTo(const DelimiterCase& c, std::ostream* os) { *os << c.name; }
class DelimiterHints : public testing::TestWithParam<DelimiterCase> {};

TEST_P(DelimiterHints, NameTheByteThatSeparatesTheFirstLinesConsistently) {
  const DelimiterCase& c = GetParam();
  const cli::DelimiterHint h = cli::likelydelimiter(c.header, c.record, c.delimiter);
  // A sep of 0 means no advice, so delimiterwords is called only when a separator was found.
  EXPECT_EQ(h.sep == 0 ? std::string() : cli::delimiterwords(h, c.delimiter), c.words);
}

constexpr std::nullopt_t kUnknown = std::nullopt;
// Advice needs strictly more of the candidate than of the current delimiter: 1;Berg;10,50 has two
// semicolons against one comma, but a;b,c has one of each and gets none. When both lines are known
// they must agree: two semicolons in the header against one in the record give no hint.
INSTANTIATE_TEST_SUITE_P(
    Lines, DelimiterHints,
    testing::Values(
        DelimiterCase{"a_record_with_no_comma_but_tabs", kUnknown, "b\t1", ',',
                      "the first record holds no ',' but tabs: try -t tab"},
        DelimiterCase{"semicolons_beside_decimal_commas", kUnknown, "1;Berg;10,50", ',',
                      "the first record holds more semicolons than ',': try -t ';'"},
        DelimiterCase{"a_header_of_one_field_of_semicolons", "Kundennr;Name;Datum", kUnknown, ',',
                      "the header holds no ',' but semicolons: try -t ';'"},
        DelimiterCase{"header_and_record_agree", "id|name|n", "1|a|2,5", ',',
                      "the header and the first record hold more bars than ',': try -t '|'"},
        DelimiterCase{"the_most_held_of_several", kUnknown, "a;b|c|d", ',',
                      "the first record holds no ',' but bars: try -t '|'"},
        DelimiterCase{"a_comma_export_for_a_semicolon_delimiter", kUnknown, "a,b,c", ';', ""},
        DelimiterCase{"header_and_record_disagree", "id;name;amount", "1;Berg", ',', ""},
        DelimiterCase{"no_more_semicolons_than_commas", kUnknown, "a;b,c", ',', ""},
        DelimiterCase{"the_delimiter_is_never_advised", kUnknown, "a;b", ';', ""},
        DelimiterCase{"nothing_known", kUnknown, kUnknown, ',', ""}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
