// Key texts as numbers: the syntax, tested by byte value, and the rounding.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "numberpairs.h"
#include "numconv.h"

namespace {

using engine::keynum;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct NumCase {
  const char* name;
  const char* text;
  // The sign of a zero counts, so 0 and -0.0 are different expectations; a NaN here accepts a NaN
  // of either sign.
  double value;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NumCase. Without it a failing row would be printed as raw bytes, pointers included.
void PrintTo(const NumCase& c, std::ostream* os) { *os << c.name; }

class KeyNum : public testing::TestWithParam<NumCase> {};

TEST_P(KeyNum, ReadsAs) {
  const NumCase& c = GetParam();
  const double got = keynum(c.text);
  // NaN is unequal to itself, so EXPECT_EQ could never pass for the "-NAN" row.
  if (std::isnan(c.value)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    // Equality is exact, with no tolerance: a result off by the last bit of the double fails.
    EXPECT_EQ(got, c.value);
    // -0.0 == 0.0 holds, so the line above can't tell them apart. "-0.00" must give the negative
    // zero, while "-" and "- 4", which hold no number, must give the positive one.
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << "the sign";
  }
}

// The expected values are literals that the compiler rounds, so keynum must round as it does.
// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
// 9007199254740992. Of the 23 digits of 12345678901234567891234 the first 19 are kept and the
// other four only scale the result, hence e4. Row names become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Syntax, KeyNum,
    testing::Values(
        NumCase{"plain_integer", "10", 10},
        NumCase{"negative", "-5", -5},
        NumCase{"explicit_plus", "+7", 7},
        NumCase{"trailing_letters_ignored", "12abc", 12},
        NumCase{"letters_only_are_zero", "abc", 0},
        NumCase{"empty_is_zero", "", 0},
        NumCase{"lone_sign_is_zero", "-", 0},
        NumCase{"minus_zero_keeps_its_sign", "-0.00", -0.0},
        NumCase{"lone_point_is_zero", ".", 0},
        NumCase{"exponent", "1e3", 1000},
        NumCase{"upper_case_exponent_with_sign", "25E-1", 2.5},
        NumCase{"e_without_digits_ends_before_it", "7e", 7},
        NumCase{"e_with_sign_but_no_digits", "7e+x", 7},
        NumCase{"hex_is_not_recognised", "0x10", 0},
        NumCase{"second_point_ends_the_number", "1.5.2", 1.5},
        NumCase{"digits_after_point_only", ".25", 0.25},
        NumCase{"digits_before_point_only", "3.", 3},
        NumCase{"leading_white_space_skipped", "\t\n\v\f\r 42", 42},
        NumCase{"white_space_after_sign_is_no_number", "- 4", 0},
        NumCase{"leading_zeros", "000123.500", 123.5},
        NumCase{"signed_INF", "+INF", inf},
        NumCase{"negative_INF", "-INFINITY", -inf},
        NumCase{"signed_NAN", "-NAN", nan},
        NumCase{"unsigned_INF_is_no_number", "INF", 0},
        NumCase{"lower_case_inf_is_no_number", "+inf", 0},
        NumCase{"unsigned_NAN_is_no_number", "NAN", 0},
        NumCase{"overflow_is_infinity", "1e400", inf},
        NumCase{"negative_overflow", "-9e99999999999", -inf},
        NumCase{"underflow_is_zero", "1e-400", 0},
        NumCase{"subnormal_kept", "5e-324", 5e-324},
        NumCase{"zero_mantissa_huge_exponent", "0e999999", 0},
        NumCase{"digits_past_19_count_for_magnitude", "12345678901234567891234", 1234567890123456789e4},
        NumCase{"fraction_digits_past_19_dropped", "0.0012345678901234567899", 0.001234567890123456789},
        NumCase{"slow_path_rounds_correctly", "9007199254740993", 9007199254740992.0},
        NumCase{"sixteen_digits_with_decimals_round_once", "99999999.99999999", 99999999.99999999},
        NumCase{"exponent_of_19_digits_is_infinity", "1e1000000000000000000", inf},
        NumCase{"negative_exponent_of_19_digits_is_zero", "-1e-1000000000000000000", -0.0},
        NumCase{"nineteen_digits_exact", "1234567890123456789", 1234567890123456789.0}),
    [](const auto& row) { return std::string(row.param.name); });

// The exact order of two numbers, each way round.
class NumberOrder : public testing::TestWithParam<testing_support::NumberPair> {};

TEST_P(NumberOrder, IsTheOrderOfTheDecimalsAsWritten) {
  using testing_support::Stands;
  const testing_support::NumberPair& c = GetParam();
  // An unordered result compares false with 0 in all three tests and so falls through to
  // Unordered.
  const auto stands = [](std::partial_ordering o) {
    return o == 0 ? Stands::Equal : o < 0 ? Stands::Less : o > 0 ? Stands::Greater : Stands::Unordered;
  };
  // Swapping the operands turns Less into Greater and back; Equal and Unordered read the same both
  // ways.
  const Stands reversed = c.stands == Stands::Less      ? Stands::Greater
                          : c.stands == Stands::Greater ? Stands::Less
                                                        : c.stands;
  EXPECT_EQ(stands(engine::comparenumbers(c.a.c_str(), c.b.c_str(), c.format)), c.stands);
  EXPECT_EQ(stands(engine::comparenumbers(c.b.c_str(), c.a.c_str(), c.format)), reversed);
  // Doubles that differ keep the order; doubles that are equal decide only when both fit.
  bool fita, fitb;
  // The fit flags tell whether each double stands for its text exactly enough to settle a tie.
  const double x = keynum(c.a.c_str(), c.format, &fita), y = keynum(c.b.c_str(), c.format, &fitb);
  // Rounding never reverses an order, so a strict difference between the doubles must agree with
  // the exact answer. If either double is NaN, none of the three branches is taken.
  if (x < y) {
    EXPECT_EQ(c.stands, Stands::Less);
  } else if (x > y) {
    EXPECT_EQ(c.stands, Stands::Greater);
  } else if (x == y && fita && fitb) {
    EXPECT_EQ(c.stands, Stands::Equal);
  }
}

// The pairs come from a shared header, and each row brings its own test name.
INSTANTIATE_TEST_SUITE_P(Pairs, NumberOrder, testing::ValuesIn(testing_support::numberpairs()),
                         [](const auto& row) { return row.param.name; });

// What fits a double, so that two equal doubles are two equal numbers, and
// how the warnings write a number: as its double when it fits, else as written.
TEST(NumberFits, UpToFifteenDigitsInTheNormalRange) {
  // Text without a number reads as zero and fits. Zeros at the end don't count as digits, so
  // 1.000000000000000000000 fits, and a zero fits whatever its exponent.
  for (const char* text : {"", "abc", "0", "-0.0000", "0e99999999999999999999", "123456789012345", "-1.23456789012345e307",
                           "1e-307", "1.000000000000000000000", "+INF", "-INF"})
    EXPECT_TRUE(engine::numberfits(text)) << text;
  // The limits are stricter than what a double can hold: 1234567890123456 is below 2^53 and so
  // exact, but has 16 digits; 1e308 is finite, but out of the accepted range. 1.000000000000001
  // also has 16 digits.
  for (const char* text : {"1234567890123456", "1.000000000000001", "1e308", "1e-308", "5e-324", "+NAN",
                           "1e99999999999999999999"})
    EXPECT_FALSE(engine::numberfits(text)) << text;
  // This one fits, so it is written from its double: the zeros at both ends go, and so does the
  // unit.
  EXPECT_EQ(engine::numbertext("0012.50kg"), "12.5");
  // Twenty significant digits don't fit, so the text is kept with its plus sign and leading zeros;
  // only the white space before and the letters after are cut.
  EXPECT_EQ(engine::numbertext("\t+00012345678901234567890kg"), "+00012345678901234567890");
  // The double would be infinity, so the text is what keeps the number recognisable.
  EXPECT_EQ(engine::numbertext("1e400x"), "1e400");
  // Written from the double, the number has a decimal point and no group marks, whatever format it
  // was read in.
  EXPECT_EQ(engine::numbertext("1.234,5x", engine::kCommaDecimal), "1234.5");
}

// The parameterised tests run under the name Syntax/KeyNum, so this plain test can share the suite
// name without a clash.
TEST(KeyNum, NeverLooksAtTheLocale) {
  // A comma is no decimal point here, whatever the C locale says.
  EXPECT_EQ(keynum("1,5"), 1);
}

// Numbers as a format writes them: the value, where the reading stops
// (the text after the number, "" when it is all number), and whether the
// text holds a number at all.
struct FormatCase {
  const char* name;
  engine::NumberFormat format;
  const char* text;
  double value;
  // Without a number this is the whole text, skipped white space included: "\t\v\f" comes back
  // from its first byte.
  const char* rest;
  // Tells a zero that was read from the zero that stands for no number, which the value alone
  // can't do.
  bool number;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class NumberFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormats, ReadAs) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(keynum(c.text, c.format), c.value);
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(engine::numberend(c.text, c.format), c.rest);
  EXPECT_EQ(engine::hasnumber(c.text, c.format), c.number);
  // White space after a number is no more text: only what follows it is.
  EXPECT_EQ(engine::morethannumber(c.text, c.format),
            c.number && std::string_view(c.rest).find_first_not_of(" \t\n\v\f\r") != std::string_view::npos);
}

constexpr engine::NumberFormat kPoint = engine::kPointDecimal, kComma = engine::kCommaDecimal;
// The decimal mark comes first, then the mark between groups of digits.
constexpr engine::NumberFormat kCommaGroups{'.', ','};

// A group mark is passed over only between two digits and before the decimal mark; anywhere else
// it ends the number. The size of a group is not checked by the reading: "0,001" is 0001, so 1.
// The same "1.5,2" style of text thus stops at different places under different formats.
INSTANTIATE_TEST_SUITE_P(
    Formats, NumberFormats,
    testing::Values(
        FormatCase{"point_reads_a_decimal_comma_as_its_end", kPoint, "10,50", 10, ",50", true},
        FormatCase{"point_reads_grouped_thousands_as_their_first_group", kPoint, "1,234.56", 1, ",234.56", true},
        FormatCase{"point_stops_before_units", kPoint, "12kg", 12, "kg", true},
        FormatCase{"point_stops_before_an_e_with_no_digits", kPoint, "7e", 7, "e", true},
        FormatCase{"point_reads_an_exponent_whole", kPoint, "1e3", 1000, "", true},
        FormatCase{"point_reads_a_signed_infinity_whole", kPoint, "-INFx", -inf, "x", true},
        FormatCase{"point_has_trailing_white_space_only", kPoint, "12\t", 12, "\t", true},
        FormatCase{"point_has_no_number_in_letters", kPoint, "abc", 0, "abc", false},
        FormatCase{"point_skips_every_white_space_byte_first", kPoint, "\t\n\v\f\r 5\t\r\n", 5, "\t\r\n", true},
        FormatCase{"point_has_no_number_in_white_space", kPoint, "\t\v\f", 0, "\t\v\f", false},
        FormatCase{"comma_reads_the_decimal_comma", kComma, "10,50", 10.5, "", true},
        FormatCase{"comma_passes_over_points_in_the_whole_part", kComma, "1.234.567,5", 1234567.5, "", true},
        FormatCase{"comma_reads_a_point_among_decimals_as_the_end", kComma, "1,5.2", 1.5, ".2", true},
        FormatCase{"comma_reads_a_leading_comma", kComma, "-,5", -0.5, "", true},
        FormatCase{"comma_has_no_number_in_a_leading_point", kComma, ".5", 0, ".5", false},
        FormatCase{"comma_stops_at_a_point_not_between_digits", kComma, "12.", 12, ".", true},
        FormatCase{"comma_stops_at_two_points", kComma, "1..2", 1, "..2", true},
        FormatCase{"comma_reads_an_exponent", kComma, "2,5e2", 250, "", true},
        FormatCase{"groups_pass_over_commas", kCommaGroups, "1,234.56", 1234.56, "", true},
        FormatCase{"groups_keep_the_point", kCommaGroups, "3.25", 3.25, "", true},
        FormatCase{"groups_stop_at_a_comma_after_the_point", kCommaGroups, "1.5,2", 1.5, ",2", true},
        FormatCase{"groups_need_a_digit_before", kCommaGroups, ",5", 0, ",5", false},
        FormatCase{"groups_pass_over_a_leading_zero_group", kCommaGroups, "0,001", 1, "", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NumberFormats, RefusedFormatsSayWhy) {
  // A refusal is a text giving the reason and a null pointer means the format is accepted. The
  // std::string makes this a comparison of contents, not of pointers.
  EXPECT_EQ(engine::whynotnumberformat({';', '\0'}), std::string("the decimal mark is a point or a comma"));
  // The first of these repeats the decimal mark; a digit, a sign or an "e" already has a meaning
  // inside a number.
  for (const char c : {'.', '5', '-', 'e', ' ', '"'}) EXPECT_NE(engine::whynotnumberformat({'.', c}), nullptr) << c;
  for (const char c : {'\0', ',', '\'', '_'}) EXPECT_EQ(engine::whynotnumberformat({'.', c}), nullptr) << c;
}

}  // namespace
