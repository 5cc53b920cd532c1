#include "sysutils.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// The value of one digit in base 10 or 16, or -1 when `c` is none.
int digit(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes a hexadecimal prefix from the front of `s`; returns the base.
int takebase(std::string_view& s) {
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (s.starts_with(prefix)) {
      s.remove_prefix(prefix.size());
      return 16;
    }
  }
  return 10;
}

// The integer that `text` spells, or nothing (the syntax is in the header).
std::optional<int> parse(std::string_view s) {
  while (s.starts_with(' ')) s.remove_prefix(1);
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const int base = takebase(s);
  if (s.empty()) return std::nullopt;
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  std::int64_t value = 0;
  for (char c : s) {
    const int d = digit(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int StrToIntDef(const std::string& text, int fallback) {
  return parse(text).value_or(fallback);
}

int StrToInt(const std::string& text) {
  if (auto value = parse(text)) return *value;
  throw EConvertError("'" + text + "' は整数ではありません");
}

std::string IntToStr(int value) { return std::to_string(value); }
