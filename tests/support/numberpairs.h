// Pairs of NUMERIC key texts and how their numbers stand, exactly, by their
// decimal values as written: the cases where a double would round two
// numbers into one, or a bound would cut an exponent, next to the ways one
// number may be written.  Each text is under 100 bytes and holds no blank,
// quote, semicolon or line end, so that it is a whole field by every
// reading rule with ';' as the delimiter.
#pragma once

#include <string>
#include <vector>

#include "numconv.h"

namespace testing_support {

enum class Stands { Less, Equal, Greater, Unordered };

struct NumberPair {
  std::string name;
  std::string a, b;  // a stands to b as `stands` says
  Stands stands;
  engine::NumberFormat format = engine::kPointDecimal;
};

inline const std::vector<NumberPair>& numberpairs() {
  const std::string nines39(39, '9'), fifty(50, '7');
  static const std::vector<NumberPair> pairs = {
      // One number written several ways
      {"one_and_one_point_zero", "1", "1.0", Stands::Equal},
      {"leading_zeros", "1", "0001", Stands::Equal},
      {"trailing_zeros_after_the_point", "1.5", "1.500000000000000000000000", Stands::Equal},
      {"exponent_and_digits", "1e3", "1000", Stands::Equal},
      {"point_moved_by_the_exponent", "0.1e1", "1", Stands::Equal},
      {"minus_zero_and_zero", "-0", "0", Stands::Equal},
      {"no_number_is_zero", "abc", "-0.000", Stands::Equal},
      {"zero_with_a_huge_exponent", "0e99999999999999999999999", "0", Stands::Equal},
      {"long_integer_and_its_decimals", "12345678901234567890", "12345678901234567890.000", Stands::Equal},
      {"long_integer_as_mantissa_and_exponent", "123456789012345678901234567890", "1.2345678901234567890123456789e29",
       Stands::Equal},
      {"exponent_of_18_digits_moved_by_the_point", "1e999999999999999999", "10e999999999999999998", Stands::Equal},
      {"exponent_of_40_digits_moved_by_the_point", "1e9" + nines39, "10e" + nines39 + "8", Stands::Equal},
      {"negative_exponent_of_40_digits_moved_by_the_point", "1e-9" + nines39, "0.1e-" + nines39 + "8", Stands::Equal},
      {"infinities_of_one_sign", "+INF", "+INFINITY", Stands::Equal},
      // Numbers a double cannot tell apart
      {"past_two_to_the_53", "9007199254740992", "9007199254740993", Stands::Less},
      {"nineteen_digits", "1234567890123456789", "1234567890123456790", Stands::Less},
      {"twenty_digits_negative", "-12345678901234567891", "-12345678901234567890", Stands::Less},
      {"sixteen_digits_with_decimals", "99999999.99999998", "99999999.99999999", Stands::Less},
      {"fifty_digits_differing_in_the_last", fifty + "6", fifty + "7", Stands::Less},
      {"a_digit_past_the_twentieth_decimal", "0.1", "0.1000000000000000000001", Stands::Less},
      {"long_number_against_a_short_one", "1000000000000000000", "1000000000000000001", Stands::Less},
      {"exponent_against_long_digits", "1e25", "10000000000000000000000001", Stands::Less},
      // Numbers past the range of a double
      {"above_the_double_range", "1e400", "2e400", Stands::Less},
      {"above_the_double_range_below_infinity", "9e99999", "+INF", Stands::Less},
      {"below_minus_the_range_above_minus_infinity", "-INF", "-1e400", Stands::Less},
      {"below_the_smallest_double_above_zero", "0", "1e-400", Stands::Less},
      {"below_the_smallest_double_below_zero", "-1e-400", "-0", Stands::Less},
      {"tiny_numbers_apart", "1e-400", "1.0000000000000000000001e-400", Stands::Less},
      {"exponents_of_22_digits", "1e9999999999999999999998", "1e9999999999999999999999", Stands::Less},
      {"negative_exponents_of_22_digits", "1e-9999999999999999999999", "1e-9999999999999999999998", Stands::Less},
      {"exponent_of_40_digits_against_infinity", "1e9" + nines39, "+INF", Stands::Less},
      {"exponent_of_40_digits_against_its_double", "1e308", "1e9" + nines39, Stands::Less},
      // The order a plain double gives, kept
      {"greater_plain_decimal", "10", "9.5", Stands::Greater},
      {"negative_against_positive", "-5", "3", Stands::Less},
      {"nan_stands_apart", "+NAN", "1", Stands::Unordered},
      {"nan_against_nan", "-NAN", "-NAN", Stands::Unordered},
      // Other number formats
      {"decimal_comma_long", "1.234.567.890.123.456.789,5", "1234567890123456789,49", Stands::Greater,
       engine::kCommaDecimal},
      {"decimal_comma_equal", "1.234,50", "1234,5", Stands::Equal, engine::kCommaDecimal},
      {"thousands_long", "12,345,678,901,234,567,890", "12345678901234567891", Stands::Less, {'.', ','}},
  };
  return pairs;
}

}  // namespace testing_support
