// Exceptions and the integer conversions that the window's commands use.
// Texts are UTF-8 byte strings; every test on them is by byte value, no locale.
#pragma once

#include <stdexcept>
#include <string>

// The exception that the error box shows: it carries the text to show.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that is not an integer, from StrToInt.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A text is an integer when it is: optional blanks (' '), an optional '+' or
// '-', then either decimal digits or hexadecimal digits behind "$", "x", "X",
// "0x" or "0X", up to the end of the text, with a value in the 32-bit signed
// range.  Anything else is not an integer: the empty text, blanks alone, a
// prefix without digits, any byte behind the digits, a value out of range.

// The value of `text`, or `fallback` when it is not an integer.
int StrToIntDef(const std::string& text, int fallback);

// The value of `text`; throws EConvertError "'<text>' は整数ではありません"
// when it is not an integer.
int StrToInt(const std::string& text);

// `value` as decimal digits, with a '-' in front when negative.
std::string IntToStr(int value);
