/*
 * Turns what a check noticed into words: escaped texts, reasons why a path can't be read, names of
 * keys, hints on options and warnings. The functions keep no state between calls, and only
 * whyunreadable() touches the file system. Input text goes into a line through shown(), and
 * appendkeywords() is the one place that names a key, with keywords() returning the same as a new
 * string. surprisewords() joins these into whole warnings and takes its advice on number formats
 * from numberhint(). Advice on the delimiter takes two steps: likelydelimiter() picks a byte, then
 * delimiterwords() phrases it.
 */
#include "wording.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

std::string shown(std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string s;
  for (const char c : text) {
    // Unsigned first: where char is signed, a byte from 0x80 up would be negative and index before
    // the start of `hex`. Byte 0xE9 gives 14 and 9, so \xe9.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '\\' || b == '"') {
      static const char hex[] = "0123456789abcdef";
      s += "\\x";
      s += hex[b >> 4];
      s += hex[b & 15];
    } else {
      s += c;
    }
  }
  return s;
}

std::string whyunreadable(const char* path) {
  struct stat st {};
  // stat() follows symbolic links, so the answer is about the target. errno is read at once,
  // before another call can change it.
  if (::stat(path, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return "not a file or a stream";
  // Opening a FIFO, even without waiting, would let its writer in and then
  // throw away what it wrote when closed: its opening is left to the check.
  if (!S_ISREG(st.st_mode)) return {};
  // Only an actual open tells whether this process may read the file. O_NONBLOCK keeps the call
  // from waiting for a writer should the path have become a FIFO since stat().
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

DelimiterHint likelydelimiter(std::optional<std::string_view> header, std::optional<std::string_view> record,
                              char delimiter) {
  DelimiterHint h;
  h.header = header.has_value();
  h.record = record.has_value();
  std::vector<std::string_view> lines;
  if (header) lines.push_back(*header);
  if (record) lines.push_back(*record);
  if (lines.empty()) return h;
  // A later byte must beat this strictly, so on a tie the earlier in the list wins: tab, then
  // semicolon, then bar.
  std::ptrdiff_t most = 0;
  for (const char c : {'\t', ';', '|'}) {
    if (c == delimiter) continue;
    const std::ptrdiff_t n = std::count(lines[0].begin(), lines[0].end(), c);
    // The first line sets the count that every line must match. With ',' as delimiter, "a;b;c" and
    // "1,5;2;3" both hold two semicolons and at most one comma, so ';' passes. A byte that is
    // absent has n = 0 and fails here, as no count is below 0.
    const bool consistent = std::all_of(lines.begin(), lines.end(), [&](std::string_view line) {
      return std::count(line.begin(), line.end(), c) == n && std::count(line.begin(), line.end(), delimiter) < n;
    });
    if (consistent && n > most) {
      most = n;
      h.sep = c;
    }
  }
  // Set whether or not a byte was chosen, so it means something only beside a nonzero sep.
  h.delimiter = std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
    return line.find(delimiter) != std::string_view::npos;
  });
  return h;
}

// Needs a hint whose sep is set: any value but a tab or ';' is worded as bars, 0 included. For ','
// with sep a tab and the other three fields true it gives "the header and the first record hold
// more tabs than ',': try -t tab".
std::string delimiterwords(const DelimiterHint& h, char delimiter) {
  const std::string now = delimiter == '\t' ? "tab" : "'" + std::string(1, delimiter) + "'";
  const char* seps = h.sep == '\t' ? "tabs" : h.sep == ';' ? "semicolons" : "bars";
  const char* what = h.header && h.record ? "the header and the first record hold"
                     : h.header           ? "the header holds"
                                          : "the first record holds";
  const std::string held = h.delimiter ? std::string("more ") + seps + " than " + now : "no " + now + " but " + seps;
  return std::string(what) + " " + held + ": try " + (h.sep == '\t' ? "-t tab" : h.sep == ';' ? "-t ';'" : "-t '|'");
}

std::string numberhint(const engine::Description& d, const char* text) {
  if (!(d.numbers == engine::kPointDecimal)) return {};
  const std::string_view rest = engine::numberend(text);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (rest.size() < 2 || (rest[0] != ',' && rest[0] != '.') || !digit(rest[1])) return {};
  const std::string quoted = d.delimiter == ',' ? " --quoted-numbers" : "";
  const std::string comma = "--decimal-comma" + quoted, groups = "--thousands=," + quoted;
  if (rest[0] == '.') return comma;  // points that group thousands: 1.234.567
  // Commas before groups of three digits, then nothing or decimals: thousands.
  std::size_t at = 0;
  int threes = 0;
  // Each turn takes a comma and exactly three digits; a fourth digit ends the loop. ",234,567.8"
  // stops at 8 with two groups and decimals left, while ",2345" stops at 0 with none and so falls
  // through to the decimal comma.
  while (at + 4 <= rest.size() && rest[at] == ',' && digit(rest[at + 1]) && digit(rest[at + 2]) && digit(rest[at + 3]) &&
         (at + 4 == rest.size() || !digit(rest[at + 4]))) {
    at += 4;
    ++threes;
  }
  const bool decimals = at + 1 < rest.size() && rest[at] == '.' && digit(rest[at + 1]);
  if (threes > 0 && (decimals || (threes > 1 && at == rest.size()))) return groups;
  if (threes == 1 && at == rest.size()) return comma + " or " + groups;  // 1,234: either
  return comma;
}

std::string openquotewords(const engine::Surprises& s, const char* standard) {
  if (s.firstopenquote == 0) return {};
  return "record " + std::to_string(s.firstopenquote) +
         " ends inside quotes: quoted text over several lines is read by " + standard;
}

// Appends without clearing `out`. `k` must be a key of `d`: keyname() checks it against `names`,
// but d.keys is indexed unchecked. Key and field numbers are 0-based inside and printed from 1.
void appendkeywords(std::string& out, const engine::Description& d, int k, const std::vector<std::string>& names,
                    KeyWords what) {
  const engine::Description::Key& key = d.keys[k];
  const std::string& name = keyname(names, k);
  char digits[16];
  out += "key ";
  // to_chars() writes no terminating zero, so the length comes from the end pointer it returns.
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, k + 1).ptr - digits));
  out += " (";
  if (!name.empty()) out.append(shown(name)).append(", ");
  out += "field ";
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, key.field + 1).ptr - digits));
  if (what != KeyWords::Field) out.append(", ").append(attrname(key.attr));
  if (what == KeyWords::All) out.append(", ").append(orderword(key.order));
  out += ')';
}

std::string keywords(const engine::Description& d, int k, const std::vector<std::string>& names, KeyWords what) {
  std::string s;
  appendkeywords(s, d, k, names, what);
  return s;
}

// A zero count or record number means that the surprise did not occur. The tests are independent,
// so one key can give three warnings.
std::vector<std::string> surprisewords(const engine::Description& d, const engine::Surprises& s,
                                       const std::vector<std::string>& names) {
  std::vector<std::string> words;
  char line[512];
  // "record N", and by the standard rules "record N (line L)" as the fault lines give it.
  const auto record = [&d](long long n, long long l) {
    return "record " + std::to_string(n) +
           (d.rules == engine::Rules::Standard && l > 0 ? " (line " + std::to_string(l) + ")" : "");
  };
  for (int k = 0; k < d.nkeys; ++k) {
    const std::string numeric = keywords(d, k, names, KeyWords::Attr);
    if (s.nonumber[k] != 0) {
      // The string from record() is a temporary that lives until this whole statement ends, so its
      // c_str() stays valid during the call.
      std::snprintf(line, sizeof line, " held no number in %lld %s, which %s as 0; the first is %s", s.nonumber[k],
                    plural(s.nonumber[k], "record", "records"), s.nonumber[k] == 1 ? "reads" : "read",
                    record(s.firstnonumber[k], s.nonumberline[k]).c_str());
      words.push_back(numeric + line);
    }
    if (s.morethan[k] != 0) {
      const char* text = s.firstmoretext[k];
      // `end` points into `text`, at the first byte past the number under the format of `d`; both
      // are shown, so the reader sees where the number was cut.
      const char* end = engine::numberend(text, d.numbers);
      const std::string hint = numberhint(d, text);
      // Built as a string: the texts, escaped, may take four bytes each.
      std::snprintf(line, sizeof line,
                    " went on after its number in %lld %s, of which only the number was compared; the first is %s, ",
                    s.morethan[k], plural(s.morethan[k], "record", "records"),
                    record(s.firstmorethan[k], s.morethanline[k]).c_str());
      const std::string number = engine::numbertext(text, d.numbers);
      words.push_back(numeric + line + "\"" + shown(text) + "\" read as " + shown(number) + ", then \"" + shown(end) + "\"" +
                      (hint.empty() ? "" : "; try " + hint));
    }
    // Holds the later of two neighbouring records: 8 names records 7 and 8.
    if (s.firstcutequal[k] != 0) {
      std::snprintf(line, sizeof line,
                    " of records %lld and %lld compared equal in its first %d bytes, past which it was cut and not "
                    "compared",
                    s.firstcutequal[k] - 1, s.firstcutequal[k], SEQ_FIELD_SIZE - 1);
      words.push_back(keywords(d, k, names, KeyWords::Field) + line);
    }
  }
  if (s.zeroended != 0) {
    std::snprintf(line, sizeof line,
                  "a zero byte ended the text of %lld %s before every key was cut; the first is %s",
                  s.zeroended, plural(s.zeroended, "record", "records"),
                  record(s.firstzeroended, s.zeroendedline).c_str());
    words.emplace_back(line);
  }
  if (s.emptylines == 1)
    words.push_back("1 empty line was read as a record, " + record(s.firstemptyline, 0) +
                    "; with --csv it is skipped");
  else if (s.emptylines > 1)
    words.push_back(std::to_string(s.emptylines) + " empty lines were read as records; the first is " +
                    record(s.firstemptyline, 0) + "; with --csv they are skipped");
  if (s.crlines)
    words.emplace_back(
        "lines end in a carriage return alone: they are not line ends here, so the text up to each line feed was "
        "read as one record; --csv reads them as line ends");
  // Holds the number of the record that would have come next: 4 reads "after 3 records", and 1, a
  // mark before any record, "after 0 records".
  if (s.endmark != 0) {
    std::snprintf(line, sizeof line, "a 0x1A byte ended the input after %lld %s; the text after it was not read",
                  s.endmark - 1, plural(s.endmark - 1, "record", "records"));
    words.emplace_back(line);
  }
  return words;
}

}  // namespace cli
