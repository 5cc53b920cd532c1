// Locale-free conversion of a key text to a number.
#pragma once

#include <compare>
#include <cstddef>
#include <string>

namespace engine {

// How the numbers of NUMERIC keys are written: the byte that marks the
// decimals, and a byte that groups the digits of the whole part (1,234.56)
// and reads as nothing there, or 0 for none.
struct NumberFormat {
  char decimal = '.';
  char thousands = '\0';
  friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};
inline constexpr NumberFormat kPointDecimal{};          // 1234.56, the default
inline constexpr NumberFormat kCommaDecimal{',', '.'};  // 1.234,56

// Why `f` cannot be read, or null when it can: the decimal mark is a point
// or a comma; a thousands separator, if any, is neither the decimal mark,
// nor a digit, sign or exponent letter (each already means something in a
// number), nor a byte that no key text holds.
constexpr const char* whynotnumberformat(NumberFormat f) {
  if (f.decimal != '.' && f.decimal != ',') return "the decimal mark is a point or a comma";
  const char t = f.thousands;
  if (t == '\0') return nullptr;
  if (t == f.decimal) return "the thousands separator is the decimal mark";
  if ((t >= '0' && t <= '9') || t == '+' || t == '-' || t == 'e' || t == 'E')
    return "digits, signs and the exponent's e already mean something in a number";
  if (t == ' ') return "blanks are removed everywhere already, so that 1 234 reads as 1234";
  if (t == '"' || t == '\r' || t == '\n' || t == '\x1A') return "no key text holds that byte";
  return nullptr;
}
static_assert(whynotnumberformat(kPointDecimal) == nullptr && whynotnumberformat(kCommaDecimal) == nullptr &&
              whynotnumberformat({'.', ','}) == nullptr && whynotnumberformat({',', ','}) != nullptr);

// Reads the decimal number at the start of the zero-terminated `text`; the
// rest of the text is ignored.  Syntax, tested by byte value:
//   - leading white space is skipped: tab, line feed, vertical tab, form
//     feed, carriage return and blank;
//   - an optional sign; right after an explicit sign, upper-case "INF" gives
//     an infinity and "NAN" a NaN (unsigned or lower-case forms are no number);
//   - digits with at most one '.', before, after or around it;
//   - an optional exponent: 'e' or 'E', optional sign, digits; an 'e' with no
//     digit after it ends the number before the 'e'.
// Results:
//   - no digit found (empty, letters, lone sign or point, "0x..." reads "0"): 0;
//   - otherwise the first 19 significant digits (leading zeros not counted),
//     later digits only adding to the magnitude, correctly rounded to double;
//   - beyond the double range: +-infinity; below it: zero.
// With a NumberFormat `f` (one that whynotnumberformat() takes), f.decimal
// stands where the syntax has '.', and f.thousands, where it stands between
// two digits before the decimal mark, is passed over ("1.234,56" is
// 1234.56 with kCommaDecimal); anywhere else it ends the number.
// The double orders numbers as they are written, but may make two of them
// one: with `fits`, *fits tells whether the double stands for this number
// alone among those that fit (numberfits()), so that two numbers that both
// fit are equal exactly when their doubles are.
double keynum(const char* text, NumberFormat f = kPointDecimal, bool* fits = nullptr);

// True for a number that fits its double: no number, zero, a signed INF,
// or a number of at most 15 significant digits (trailing zeros not
// counted) within the double's normal range, from 1e-307 up to below
// 1e308.  Two such numbers never round to one double.  False for a NaN.
bool numberfits(const char* text, NumberFormat f = kPointDecimal);

// The exact order of the numbers that keynum(a, f) and keynum(b, f) read,
// by their decimal values as written, whatever their number of digits or
// their exponents: less, equivalent or greater as a's number stands to
// b's; unordered when either is a NaN.  "1", "1.0", "01", "1e0" and
// "0.1e1" are equivalent, and so are "-0", "0" and a text with no number;
// "+INF" is above every written number ("1e400" too) and "-INF" below it,
// two infinities of one sign are equivalent.
std::partial_ordering comparenumbers(const char* a, const char* b, NumberFormat f = kPointDecimal);

// The number that keynum(text, f) reads, as a text: "%.15g" of its double
// when it fits (numberfits()), so that its digits are those written, and
// of a NaN;
// otherwise the number as it stands in `text`, from its sign or first digit
// to numberend(), whose digits the double would not all keep.
std::string numbertext(const char* text, NumberFormat f = kPointDecimal);

// Where keynum(text, f) stops reading: just past the last byte of the
// number it reads (past "INF" or "NAN", before an 'e' with no digit after
// it), or `text` itself when hasnumber(text, f) is false.
const char* numberend(const char* text, NumberFormat f = kPointDecimal);

// True when the text goes on after the number that keynum() reads in it:
// from numberend() on it holds a byte other than the white space keynum()
// skips at the start ("10,50" and "12kg", but not "12\t" or "12\r\n").  False for a text
// with no number.
bool morethannumber(const char* text, NumberFormat f = kPointDecimal);

// False when keynum() finds no number in `text` and so gives 0 for want of
// one: after the white space it skips and a sign, neither a digit nor a
// point and a digit, and no signed INF or NAN.  True for everything else, "12abc"
// (12) and "0" included.  With `f`, its decimal mark in place of the point.
bool hasnumber(const char* text, NumberFormat f = kPointDecimal);

// The usual key text: all of bytes[0, len) is [-]digits[.digits] with at
// most 8 digits on either side of the point and 15 in all.  Then *value is
// what keynum() gives for it, exactly an integer below 2^53 over a power of
// ten, and it fits (numberfits()); the answer is true.  For any other text
// it is false.  Reads the 24 bytes at `bytes`, whatever len is.
bool plaindecimal(const char* bytes, std::size_t len, double* value);

// keynum(text, f, fits) of a key value held twice: as bytes[0, len), with
// at least 24 bytes readable there, and as the zero-terminated `text`.
// Takes plaindecimal() on the bytes where it can and the decimal mark is
// the point, else keynum() on the text.
double keynumof(const char* bytes, std::size_t len, const char* text, NumberFormat f = kPointDecimal,
                bool* fits = nullptr);

}  // namespace engine
