#include "options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <getopt.h>
#include <optional>
#include <utility>
#include <vector>

#include "reading.h"
#include "seqcheck.h"

namespace cli {

namespace {

// Values getopt_long answers for the options without a short form; the
// reading options (reading.h) answer kReading plus their row.
enum : int {
  OPT_ALL = 256,
  OPT_VERSION,
  OPT_SEQUENCE,
  OPT_JSON,
  OPT_MAXFAULTS,
  OPT_JOBS,
  OPT_PROGRESS,
  OPT_CHECKSUM,
  OPT_CHECKSUMONLY,
  OPT_SAMEAS,
  kReading = 512,
};

constexpr int kReadingRows = static_cast<int>(std::size(kReadingOptions));

// The value getopt_long answers for row `i` of the reading options.
int readingval(int i) { return kReadingOptions[i].letter != 0 ? kReadingOptions[i].letter : kReading + i; }

// The row of the reading options that answers `val`, or -1.
int readingrow(int val) {
  for (int i = 0; i < kReadingRows; ++i)
    if (readingval(i) == val) return i;
  return -1;
}

// The command's long options: its own, and the reading options' in the
// table's order among them.
const std::vector<option>& longoptions() {
  static const std::vector<option> all = [] {
    std::vector<option> o = {{"key", required_argument, nullptr, 'k'}};
    for (int i = 0; i < kReadingRows; ++i)
      o.push_back({kReadingOptions[i].name,
                   kReadingOptions[i].kind == ReadingOption::Switch ? no_argument : required_argument, nullptr,
                   readingval(i)});
    for (const option& own : std::initializer_list<option>{
             {"all", no_argument, nullptr, OPT_ALL},
             {"max-faults", required_argument, nullptr, OPT_MAXFAULTS},
             {"sequence", no_argument, nullptr, OPT_SEQUENCE},
             {"json", no_argument, nullptr, OPT_JSON},
             {"jobs", required_argument, nullptr, OPT_JOBS},
             {"progress", required_argument, nullptr, OPT_PROGRESS},
             {"checksum", no_argument, nullptr, OPT_CHECKSUM},
             {"checksum-only", no_argument, nullptr, OPT_CHECKSUMONLY},
             {"same-records-as", required_argument, nullptr, OPT_SAMEAS},
             {"quiet", no_argument, nullptr, 'q'},
             {"help", no_argument, nullptr, 'h'},
             {"version", no_argument, nullptr, OPT_VERSION},
             {nullptr, 0, nullptr, 0}})
      o.push_back(own);
    return o;
  }();
  return all;
}

// The short options: leading ':' so that a missing argument answers ':'
// rather than '?', and nothing is printed.
const std::string& shortoptions() {
  static const std::string all = [] {
    std::string s = ":k:qhnrg";
    for (const ReadingOption& o : kReadingOptions)
      if (o.letter != 0) s += o.kind == ReadingOption::Switch ? std::string(1, o.letter) : std::string(1, o.letter) + ":";
    return s;
  }();
  return all;
}

const char* longname(int val) {
  for (const option* o = longoptions().data(); o->name != nullptr; ++o)
    if (o->val == val) return o->name;
  return nullptr;
}

// Appended piece by piece: g++ 12 warns (-Wrestrict) wrongly on "'" + std::string(s).
std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q.append(1, '\'').append(s).append(1, '\'');
  return q;
}

// The letter of one part of a key, lower-cased, or 0 when the part is not one letter.
char letter(std::string_view part) {
  return part.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(part[0]))) : '\0';
}

// The bytes of -t that a shell does not easily pass, as they may be written.
constexpr std::pair<std::string_view, char> kEscapes[] = {{"\\t", '\t'}, {"\\0", '\0'}, {"\\n", '\n'}, {"\\r", '\r'}};

// A byte as a message shows it: its escape, \xNN for another control byte,
// or itself.
std::string shown(char c) {
  for (const auto& [text, byte] : kEscapes)
    if (byte == c) return std::string(text);
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    return hex;
  }
  return std::string(1, c);
}

// The decimal number `text` of at most `digits` digits, or 0 when it is none.
long long count(std::string_view text, std::size_t digits) {
  long long v = 0;
  if (text.empty() || text.size() > digits) return 0;
  for (const char d : text) {
    if (d < '0' || d > '9') return 0;
    v = v * 10 + (d - '0');
  }
  return v;
}

// A key as `sort` writes it: POS[.CHAR][,POS[.CHAR]][LETTERS], with a comma,
// a point or one of sort's letters (b d f g h i M n R r V) after the
// position.  Answers this command's form of it (`2:n`), or empty when
// `text` is not such a key.
std::string sortkey(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return {};
  const std::string_view pos = text.substr(0, i);
  bool sortish = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return {};
    sortish = true;
  }
  if (i < text.size() && text[i] == ',') {
    ++i;
    if (!digits()) return {};
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!digits()) return {};
    }
    sortish = true;
  }
  bool numeric = false, descending = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::string_view("bdfghiMnRrV").find(c) == std::string_view::npos) return {};
    numeric = numeric || c == 'n' || c == 'g' || c == 'h';
    descending = descending || c == 'r';
    sortish = true;
  }
  if (!sortish) return {};
  return std::string(pos) + (numeric ? ":n" : "") + (descending ? ":d" : "");
}

}  // namespace

bool parsedelimiter(std::string_view text, char& delimiter, std::string& error) {
  if (text.empty()) {
    error = "the delimiter is empty: give one byte, or \\t or tab for the tab";
    return false;
  }
  bool one = text.size() == 1;
  char c = text[0];
  if (text == "tab") {
    c = '\t';
    one = true;
  }
  for (const auto& [written, byte] : kEscapes)
    if (text == written) {
      c = byte;
      one = true;
    }
  if (!one) {
    error = "the delimiter " + quoted(text) + " is more than one byte";
    return false;
  }
  if (const char* why = engine::whynotdelimiter(c); why != nullptr) {
    error = "the delimiter " + quoted(shown(c)) + " cannot be used: " + why;
    return false;
  }
  delimiter = c;
  return true;
}

bool parseescape(std::string_view text, engine::Rules rules, char delimiter, char& escape, std::string& error) {
  const char c = text == "\\\\" ? '\\' : text.size() == 1 ? text[0] : '\0';
  if (c == '\0') {
    error = "invalid --escape " + quoted(text) + ": give one byte, as --escape='\\'";
    return false;
  }
  if (const char* why = engine::whynotescape(c, rules, delimiter); why != nullptr) {
    error = "invalid --escape " + quoted(shown(c)) + ": " + why;
    if (rules != engine::Rules::Standard) error += ": add --csv";
    return false;
  }
  escape = c;
  return true;
}

bool parsenulls(std::string_view text, engine::Nulls& nulls, std::string& error) {
  if (text == "first") nulls = engine::Nulls::First;
  else if (text == "last") nulls = engine::Nulls::Last;
  else {
    error = "invalid --nulls " + quoted(text) + ": give first or last";
    return false;
  }
  return true;
}

bool parsenumbers(bool decimalcomma, std::string_view thousands, bool quotednumbers, char delimiter, bool delimited,
                  engine::NumberFormat& numbers, std::string& error) {
  engine::NumberFormat f = decimalcomma ? engine::kCommaDecimal : engine::kPointDecimal;
  if (!thousands.empty()) {
    if (thousands.size() != 1) {
      error = "invalid --thousands " + quoted(thousands) + ": give the one byte that groups the digits, as --thousands=,";
      return false;
    }
    f.thousands = thousands[0];
    if (const char* why = engine::whynotnumberformat(f); why != nullptr) {
      error = "invalid --thousands " + quoted(shown(f.thousands)) + ": " + why;
      return false;
    }
  }
  // Unquoted, a number would be cut in two at a byte that also separates
  // fields: only the bytes these options bring in are looked at.
  const bool markclash = decimalcomma && f.decimal == delimiter;
  const bool groupclash = (decimalcomma || !thousands.empty()) && f.thousands == delimiter;
  if (!quotednumbers && (markclash || groupclash)) {
    const std::string option = !thousands.empty() && !markclash ? "--thousands=" + shown(f.thousands) : "--decimal-comma";
    const std::string fields = !delimited ? "commas also separate the fields (the default delimiter)"
                                          : "-t " + quoted(shown(delimiter)) + " makes it the delimiter too";
    error = option + " reads " + quoted(shown(delimiter)) +
            (markclash ? " as the decimal mark" : " as a thousands separator") + ", but " + fields +
            ": a number holding it is cut in two unless it stands in double quotes; give another delimiter with -t, "
            "or add --quoted-numbers when every number is quoted";
    return false;
  }
  numbers = f;
  return true;
}

bool parsekey(std::string_view text, Key& key, std::string& error) {
  if (const std::string ours = sortkey(text); !ours.empty()) {
    error = "invalid key " + quoted(text) + ": write it -k" + ours + "; a key is POS[:c|n][:a|d], one field each";
    return false;
  }
  const std::string_view written = text.substr(0, text.find(':'));
  // Blanks around a position are no part of it, as the check's own rules
  // drop blanks wherever they stand.
  std::string_view pos = written;
  while (!pos.empty() && pos.front() == ' ') pos.remove_prefix(1);
  while (!pos.empty() && pos.back() == ' ') pos.remove_suffix(1);
  long field = 0;
  bool digits = !pos.empty();
  for (const char c : pos) {
    if (c < '0' || c > '9') digits = false;
    else if (field <= SEQ_MAX_FIELDS) field = field * 10 + (c - '0');
  }
  Key k;
  if (!digits) {
    // A name: the header field's text as cut, so with its blanks removed.
    for (const char c : written)
      if (c != ' ') k.name += c;
    k.written = written;
  }
  // A signed number or nothing is a bad position, not a name.
  const bool noname = !digits && (k.name.empty() || pos[0] == '+' || pos[0] == '-');
  if (noname || (digits && (field < 1 || field > SEQ_MAX_FIELDS))) {
    error = "invalid key " + quoted(text) + ": the field position must be a number from 1 to " +
            std::to_string(SEQ_MAX_FIELDS);
    return false;
  }
  k.key.field = k.name.empty() ? static_cast<int>(field) - 1 : 0;

  // The parts after the position: an attribute, an order, or an attribute then an order.
  std::string_view rest = written.size() < text.size() ? text.substr(written.size() + 1) : std::string_view{};
  bool any = written.size() < text.size(), attrallowed = true;
  while (any) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    any = colon != std::string_view::npos;
    rest = any ? rest.substr(colon + 1) : std::string_view{};
    const char c = letter(part);
    if (attrallowed && (c == 'c' || c == 'n')) {
      k.key.attr = c == 'n' ? engine::Attr::Numeric : engine::Attr::Character;
      attrallowed = false;
    } else if (c == 'a' || c == 'd') {
      k.key.order = c == 'd' ? engine::Order::Descending : engine::Order::Ascending;
      if (any) {
        error = "invalid key " + quoted(text) + ": nothing may follow the order; a key is POS[:c|n][:a|d]";
        return false;
      }
    } else {
      error = "invalid key " + quoted(text) + ": " + quoted(part) +
              (attrallowed ? " is none of c (CHARACTER), n (NUMERIC), a (ascending), d (descending)"
                           : " is neither a (ascending) nor d (descending)");
      return false;
    }
  }
  key = k;
  return true;
}

std::string keytext(const Key& key, bool full) {
  std::string text = key.name.empty() ? std::to_string(key.key.field + 1) : key.written;
  if (full || key.key.attr == engine::Attr::Numeric) text += key.key.attr == engine::Attr::Numeric ? ":n" : ":c";
  if (full || key.key.order == engine::Order::Descending)
    text += key.key.order == engine::Order::Descending ? ":d" : ":a";
  return text;
}

char keyletter(std::string_view word) {
  std::string lower;
  for (const char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string_view w : {"character", "numeric", "ascending", "descending"})
    if (lower == w || lower == w.substr(0, 1)) return w[0];
  return '\0';
}

bool parsekey(std::string_view first, const std::vector<std::string>& words, std::string_view shown, Key& key,
              std::string& error) {
  std::string text(first);
  for (const std::string& word : words) {
    const char c = keyletter(word);
    if (c == '\0') {
      error = "invalid key " + std::string(shown) + ": " + quoted(word) +
              " is none of character, numeric, ascending, descending";
      return false;
    }
    text.append(1, ':').append(1, c);
  }
  return parsekey(text, key, error);
}

bool keynames(const std::vector<Key>& keys, const engine::Description& d, std::vector<std::string>& names,
              std::string& error) {
  for (const Key& k : keys)
    if (!k.name.empty() && !d.header) {
      error = "the key " + quoted(k.written) + " names a field: that needs --header, or give its position";
      return false;
    }
  // A header cut by the standard rules keeps its blanks: so does a name.
  names.clear();
  for (const Key& k : keys) names.push_back(d.rules == engine::Rules::Standard ? k.written : k.name);
  return true;
}

Parsed parseargs(int argc, char* argv[]) {
  Parsed p;
  auto refuse = [&p](std::string why, bool tryhelp) {
    p.action = Parsed::Refused;
    p.error = std::move(why);
    p.tryhelp = tryhelp;
    return p;
  };

  optind = 0;  // glibc: start afresh, so that a second call reads its own argv
  opterr = 0;
  Reading reading;         // the reading options, read together once the line is read
  Key lastkey;             // the last -k, for what -n and -r would change of it
  std::vector<Key> keys;   // every -k, for their names once the rules are known
  for (;;) {
    const int c = getopt_long(argc, argv, shortoptions().c_str(), longoptions().data(), nullptr);
    if (c == -1) break;
    if (const int row = readingrow(c); row >= 0) {
      const ReadingOption& o = kReadingOptions[row];
      if (o.kind == ReadingOption::Switch) {
        reading.*o.flag = true;
        continue;
      }
      std::string why;
      if (!readingalone(o, optarg, why)) return refuse(why, true);
      if (o.text == &Reading::delimiter && reading.delimited) {
        char was = SEQ_DELIMITER, now = SEQ_DELIMITER;
        parsedelimiter(reading.delimiter, was, why);
        parsedelimiter(optarg, now, why);
        if (was != now)
          return refuse("option -t given twice, as " + quoted(shown(was)) + " and " + quoted(shown(now)) +
                            ": give one delimiter",
                        true);
      }
      reading.*o.text = optarg;
      if (o.text == &Reading::delimiter) reading.delimited = true;
      continue;
    }
    switch (c) {
      case 'k': {
        Key key;
        std::string why;
        if (!parsekey(optarg, key, why)) return refuse(why, true);
        if (p.options.description.nkeys == SEQ_MAX_KEYS)
          return refuse("too many keys: at most " + std::to_string(SEQ_MAX_KEYS), true);
        p.options.description.key(key.key.field, key.key.attr, key.key.order);
        keys.push_back(key);
        lastkey = key;
        break;
      }
      case 'n':
      case 'g':
      case 'r': {
        // sort's way of making the keys numeric or reversed.
        Key k = lastkey;
        if (c == 'r') k.key.order = engine::Order::Descending;
        else k.key.attr = engine::Attr::Numeric;
        k.written = k.name;  // the name as the header holds it, blanks removed
        return refuse("invalid option -- " + quoted(std::string(1, static_cast<char>(c))) + ": a key says it, as -k" +
                          keytext(k),
                      true);
      }
      case OPT_MAXFAULTS:
        p.options.maxfaults = count(optarg, 18);
        if (p.options.maxfaults < 1)
          return refuse("invalid --max-faults " + quoted(optarg) + ": give a number of faults from 1 up", true);
        break;
      case OPT_JOBS:
        p.options.jobs = static_cast<int>(count(optarg, 4));
        if (p.options.jobs < 1) return refuse("invalid --jobs " + quoted(optarg) + ": give a number of files from 1 up", true);
        break;
      case OPT_PROGRESS: {
        const std::string_view when = optarg;
        if (when == "never") p.options.progress = ShowProgress::Never;
        else if (when == "auto") p.options.progress = ShowProgress::Auto;
        else if (when == "always") p.options.progress = ShowProgress::Always;
        else return refuse("invalid --progress " + quoted(when) + ": give never, auto or always", true);
        break;
      }
      case OPT_SEQUENCE: p.options.sequence = true; break;
      case OPT_JSON: p.options.json = true; break;
      case OPT_CHECKSUM: p.options.checksum = true; break;
      case OPT_CHECKSUMONLY: p.options.checksum = p.options.checksumonly = true; break;
      case OPT_SAMEAS:
        if (*optarg == '\0') return refuse("invalid --same-records-as '': give the file the records came from", true);
        p.options.sameas.emplace_back(optarg);
        p.options.checksum = true;
        break;
      case OPT_ALL: p.options.all = true; break;
      case 'q': p.options.quiet = true; break;
      case 'h': p.action = Parsed::Help; return p;
      case OPT_VERSION: p.action = Parsed::Version; return p;
      case ':':  // an option without its argument
        if (const int row = readingrow(optopt); row >= 0) return refuse(needswords(kReadingOptions[row]), true);
        if (optopt == OPT_MAXFAULTS) return refuse("option --max-faults needs a number of faults", true);
        if (optopt == OPT_JOBS) return refuse("option --jobs needs a number of files", true);
        if (optopt == OPT_PROGRESS) return refuse("option --progress needs never, auto or always", true);
        if (optopt == OPT_SAMEAS) return refuse("option --same-records-as needs the file the records came from", true);
        return refuse("option -k (--key) needs a key: POS[:c|n][:a|d]", true);
      default:  // '?'
        if (optopt == 0)  // an unknown long option; getopt has stepped past it
          return refuse("unrecognized option " + quoted(argv[optind - 1]), true);
        if (const char* name = longname(optopt); name != nullptr)  // --all=x and the like
          return refuse("option '--" + std::string(name) + "' takes no argument", true);
        return refuse("invalid option -- " + quoted(std::string(1, static_cast<char>(optopt))), true);
    }
  }

  for (int i = optind; i < argc; ++i) {
    if (argv[i] == std::string_view("-") && std::count(p.options.files.begin(), p.options.files.end(), "-") > 0)
      return refuse("'-' given twice: standard input can be read only once (write './-' for a file named '-')",
                    false);
    p.options.files.emplace_back(argv[i]);
  }
  if (p.options.files.empty()) p.options.files.emplace_back("-");
  if (p.options.checksumonly) {
    // It compares nothing, so nothing that compares may be asked of it.
    const Options& o = p.options;
    if (o.description.nkeys > 0 || reading.unique || o.goeson() || o.sequence)
      return refuse("--checksum-only compares no keys: give no -k, -u, --all, --max-faults or --sequence", true);
  }
  for (const std::string& input : p.options.sameas)
    if (input == "-" && std::count(p.options.files.begin(), p.options.files.end(), "-") > 0)
      return refuse("'-' given as a FILE and to --same-records-as: standard input can be read only once", false);
  if (std::string why; !describe(reading, p.options.description, why)) return refuse(why, true);
  if (p.options.description.nkeys == 0) {
    p.options.description.key(0);
    keys.emplace_back();
  }
  if (std::string why; !keynames(keys, p.options.description, p.options.names, why)) return refuse(why, true);
  return p;
}

}  // namespace cli
