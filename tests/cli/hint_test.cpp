// Which option the warning for a number with more after it offers.
#include <string>

#include <gtest/gtest.h>

#include "wording.h"

namespace {

struct HintCase {
  const char* name;
  const char* text;
  char delimiter;
  engine::NumberFormat numbers;
  const char* hint;
};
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

}  // namespace
