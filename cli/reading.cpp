/*
 * Looks up reading options in the shared table, tests one option's text by itself, and turns a
 * filled Reading into a Description. readingalone() refuses early what a single text can settle;
 * describe() parses the texts again and settles what depends on several options together.
 */
#include "reading.h"

#include "options.h"

namespace cli {

const ReadingOption* readingoption(std::string_view name) {
  for (const ReadingOption& o : kReadingOptions) {
    const std::string_view n = o.name;
    bool same = n.size() == name.size();
    for (std::size_t i = 0; same && i < n.size(); ++i) same = n[i] == name[i] || (n[i] == '-' && name[i] == '_');
    if (same) return &o;
  }
  return nullptr;
}

std::string needswords(const ReadingOption& o) {
  const std::string named = o.letter != 0 ? std::string("-") + o.letter + " (--" + o.name + ")" : std::string("--") + o.name;
  return "option " + named + " needs " + o.needs;
}

bool readingalone(const ReadingOption& o, std::string_view text, std::string& error) {
  if (o.text == &Reading::delimiter) {
    char c;
    return parsedelimiter(text, c, error);
  }
  if (o.text == &Reading::thousands && text.empty()) {
    error = "invalid --thousands '': give the one byte that groups the digits, as --thousands=,";
    return false;
  }
  // A given escape byte passes here, since its check needs the rules and the delimiter chosen,
  // known only in describe(). An empty one must be refused now, as describe() takes empty for not
  // given.
  if (o.text == &Reading::escape && text.empty()) {
    char c;
    return parseescape(text, engine::Rules::Standard, SEQ_DELIMITER, c, error);
  }
  if (o.text == &Reading::nulls) {
    engine::Nulls n;
    return parsenulls(text, n, error);
  }
  return true;
}

bool describe(const Reading& r, engine::Description& d, std::string& error) {
  d.rules = r.csv ? engine::Rules::Standard : engine::Rules::Own;
  d.header = r.header;
  d.unique = r.unique;
  d.nulls = engine::Nulls::AsValues;
  if (!r.nulls.empty() && !parsenulls(r.nulls, d.nulls, error)) return false;
  d.delimiter = SEQ_DELIMITER;
  if (!r.delimiter.empty() && !parsedelimiter(r.delimiter, d.delimiter, error)) return false;
  // The delimiter has to be settled by now, as both the number format and the escape byte are
  // parsed against it. On false, `d` keeps what was set before.
  if (!parsenumbers(r.decimalcomma, r.thousands, r.quotednumbers, d.delimiter, r.delimited, d.numbers, error))
    return false;
  d.escape = '\0';
  if (!r.escape.empty() && !parseescape(r.escape, d.rules, d.delimiter, d.escape, error)) return false;
  return true;
}

}  // namespace cli
