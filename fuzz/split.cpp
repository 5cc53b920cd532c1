// One line through delspace and splitcsv, checked against a simple model.
// Input: one byte that chooses maxfields, then the line's bytes.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "seqcheck.h"

namespace {

// maxfields from one byte: -128..127, with the ends of int at the two ends.
int maxfieldsof(std::uint8_t b) {
  if (b == 0x80) return INT_MIN;
  if (b == 0x7F) return INT_MAX;
  return static_cast<std::int8_t>(b);
}

// The fields of `text`, whole, the straightforward way: no blanks, quotes
// toggle and vanish, commas outside quotes split, line feeds vanish.
std::vector<std::string> modelfields(const std::string& text) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n') continue;
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

constexpr unsigned char kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int maxfields = maxfieldsof(in.byte());

  // The line, zero-terminated, in a buffer of exactly its size.
  const std::size_t len = in.left();
  const auto line = std::make_unique<char[]>(len + 1);
  std::memcpy(line.get(), in.rest(), len);
  line[len] = '\0';
  const std::string text(line.get());  // up to the first zero byte

  std::string noblanks;
  for (const char c : text)
    if (c != ' ') noblanks += c;
  fuzz::require(delspace(line.get()) == line.get(), "delspace returns its argument");
  fuzz::require(noblanks == line.get(), "delspace removes exactly the blanks");

  // Field buffers: exactly as many as this line can fill under maxfields,
  // so that a write past them is an overrun the sanitizer sees.
  const std::vector<std::string> model = modelfields(noblanks);
  const std::size_t room = maxfields < 1 ? 0 : std::min<std::size_t>(maxfields, model.size());
  const auto fields = std::unique_ptr<char[][SEQ_FIELD_SIZE]>(new char[room][SEQ_FIELD_SIZE]);
  std::memset(fields.get(), kUntouched, room * SEQ_FIELD_SIZE);

  const int n = splitcsv(maxfields, line.get(), fields.get());
  fuzz::require(n == static_cast<int>(room), "field count is min(fields in the line, maxfields)");
  for (std::size_t i = 0; i < room; ++i) {
    const char* f = fields[i];
    const std::size_t flen = strnlen(f, SEQ_FIELD_SIZE);
    fuzz::require(flen < SEQ_FIELD_SIZE, "a field is zero-terminated within its buffer");
    fuzz::require(std::string(f, flen) == model[i].substr(0, SEQ_FIELD_SIZE - 1), "field text is the model's, cut to 99");
  }
  return 0;
}
