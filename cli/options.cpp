#include "options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <getopt.h>
#include <utility>

#include "seqcheck.h"

namespace cli {

namespace {

// Values getopt_long answers for the options without a short form.
enum : int { OPT_ALL = 256, OPT_HEADER, OPT_VERSION };

const option kLongOptions[] = {
    {"key", required_argument, nullptr, 'k'},
    {"delimiter", required_argument, nullptr, 't'},
    {"header", no_argument, nullptr, OPT_HEADER},
    {"unique", no_argument, nullptr, 'u'},
    {"all", no_argument, nullptr, OPT_ALL},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' : a missing argument answers ':' rather than '?', and nothing is printed.
const char kShortOptions[] = ":k:t:uqh";

const char* longname(int val) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o)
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

bool parsekey(std::string_view text, Key& key, std::string& error) {
  const std::string_view pos = text.substr(0, text.find(':'));
  long field = 0;
  bool digits = !pos.empty();
  for (const char c : pos) {
    if (c < '0' || c > '9') digits = false;
    else if (field <= SEQ_MAX_FIELDS) field = field * 10 + (c - '0');
  }
  if (!digits || field < 1 || field > SEQ_MAX_FIELDS) {
    error = "invalid key " + quoted(text) + ": the field position must be a number from 1 to " +
            std::to_string(SEQ_MAX_FIELDS);
    return false;
  }
  Key k;
  k.field = static_cast<int>(field);

  // The parts after the position: an attribute, an order, or an attribute then an order.
  std::string_view rest = pos.size() < text.size() ? text.substr(pos.size() + 1) : std::string_view{};
  bool any = pos.size() < text.size(), attrallowed = true;
  while (any) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    any = colon != std::string_view::npos;
    rest = any ? rest.substr(colon + 1) : std::string_view{};
    const char c = letter(part);
    if (attrallowed && (c == 'c' || c == 'n')) {
      k.numeric = c == 'n';
      attrallowed = false;
    } else if (c == 'a' || c == 'd') {
      k.descending = c == 'd';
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
  for (;;) {
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'k': {
        Key key;
        std::string why;
        if (!parsekey(optarg, key, why)) return refuse(why, true);
        if (p.options.description.nkeys == SEQ_MAX_KEYS)
          return refuse("too many keys: at most " + std::to_string(SEQ_MAX_KEYS), true);
        p.options.description.key(key.field - 1, key.numeric ? 1 : 0, key.descending ? -1 : 1);
        break;
      }
      case 't': {
        std::string why;
        if (!parsedelimiter(optarg, p.options.description.delimiter, why)) return refuse(why, true);
        break;
      }
      case OPT_HEADER: p.options.description.header = true; break;
      case 'u': p.options.description.unique = true; break;
      case OPT_ALL: p.options.all = true; break;
      case 'q': p.options.quiet = true; break;
      case 'h': p.action = Parsed::Help; return p;
      case OPT_VERSION: p.action = Parsed::Version; return p;
      case ':':  // -k or -t without its argument
        if (optopt == 't') return refuse("option -t (--delimiter) needs a delimiter: one byte, or \\t or tab", true);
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
  if (p.options.description.nkeys == 0) p.options.description.key(0);
  return p;
}

}  // namespace cli
