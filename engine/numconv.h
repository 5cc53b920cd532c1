// Locale-free conversion of a key text to a number.
#pragma once

#include <cstddef>

namespace engine {

// Reads the decimal number at the start of the zero-terminated `text`; the
// rest of the text is ignored.  Syntax, tested by byte value:
//   - leading tab, line feed, vertical tab, form feed, carriage return and
//     blank are skipped;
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
double keynum(const char* text);

// False when keynum() finds no number in `text` and so gives 0 for want of
// one: after the blanks it skips and a sign, neither a digit nor a point
// and a digit, and no signed INF or NAN.  True for everything else, "12abc"
// (12) and "0" included.
bool hasnumber(const char* text);

// The usual key text: all of bytes[0, len) is [-]digits[.digits] with at
// most 8 digits on either side of the point.  Then *value is what keynum()
// gives for it, and the answer is true; for any other text it is false.
// Reads the 24 bytes at `bytes`, whatever len is.
bool plaindecimal(const char* bytes, std::size_t len, double* value);

// keynum() of a key value held twice: as bytes[0, len), with at least 24
// bytes readable there, and as the zero-terminated `text`.  Takes
// plaindecimal() on the bytes where it can, else keynum() on the text.
double keynumof(const char* bytes, std::size_t len, const char* text);

}  // namespace engine
