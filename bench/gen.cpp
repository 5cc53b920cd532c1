// Writes a realistic comma-separated file of about SIZE bytes to FILE (or
// standard output), the same bytes for the same LAYOUT, SIZE and SEED.
//
//   gen [--layout LAYOUT] SIZE [FILE] [SEED]     SIZE in bytes, or with a K, M or G suffix
//
// Every layout is in order by the keys bench/compare checks it with, and by a
// byte-wise stable sort on field 1 (LC_ALL=C sort -c -s -t, -k1,1), so that
// every check reads the whole file.  Layouts:
//
//   keys-first (the default), about 86 bytes a line:
//     AC0000012345,2023-07-14,1234.56,"Hartley, Mona",EUR,"paid in full, thanks"
//     Field 1 an account id that never decreases, the account's records with
//     amounts (field 3) that never rise: in order by 1:c, and 1:c 3:n:d.
//   quoted: the quoted name, holding a comma and a blank, before the amount:
//     AC0000012345,"Hartley, Mona",1234.56,2023-07-14,EUR,"paid in full, thanks"
//     Amounts never fall within an account: in order by 1:c, and 1:c 3:n.
//   wide: 30 fields, about 220 bytes a line, quoted commas and blank-padded
//     values before the keys.  Field 20 a group number that rises by 1 to 3
//     between groups of 1 to 6 records, blank-padded; field 25 a code that
//     rises within a group: in order by 20:n, and 20:n 25:c.  Field 20 alone
//     would not satisfy sort -c -k1,1, so field 1 is a zero-padded record
//     number.
//   crlf: keys-first with CRLF line ends.
//   longline: the keys-first records joined by commas into one line of SIZE
//     bytes (with its line feed), to measure memory on a very long line.
//   multiline: keys-first whose quoted text (field 6) holds line feeds in
//     about a third of the records and a doubled quote now and then, as a
//     spreadsheet's free-text column does:
//     AC0000012345,2023-07-14,1234.56,"Hartley, Mona",EUR,"paid in
//     full, see ""ticket"" 7"
//     Read by the standard CSV rules (--csv) only: in order by 1:c, and
//     1:c 3:n:d; sort -c reads its lines, not its records.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same on every platform.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

const char* const kFirst[] = {"Mona", "Ivo", "Greta", "Tomas", "Ana", "Jens", "Lea", "Marek",
                              "Sofia", "Paul", "Noor", "Emil", "Rosa", "Karl", "Ines", "Otto"};
const char* const kLast[] = {"Hartley", "Brandt", "Okafor", "Lindqvist", "de Vries", "Moreau",
                             "Novak", "Castillo", "Berg", "van Dam", "Kowalski", "Achterberg"};
const char* const kCurrency[] = {"EUR", "USD", "GBP", "CHF", "SEK"};
const char* const kWords[] = {"paid",    "in",      "full",   "thanks", "invoice", "refund",
                              "partial", "standing", "order", "March",  "fee",     "waived",
                              "see",     "ticket",  "transfer", "late", "rent",    "deposit"};
const char* const kStatus[] = {"open", "closed", "held", "review", "sent"};
const char* const kCountry[] = {"DE", "NL", "SE", "PL", "FR", "GB", "CH"};

enum class Layout { KeysFirst, Quoted, Wide, Crlf, LongLine, Multiline };

struct LayoutName {
  const char* name;
  Layout layout;
};
const LayoutName kLayouts[] = {{"keys-first", Layout::KeysFirst}, {"quoted", Layout::Quoted},
                               {"wide", Layout::Wide},            {"crlf", Layout::Crlf},
                               {"longline", Layout::LongLine},    {"multiline", Layout::Multiline}};

template <std::size_t N>
const char* pick(Rng& r, const char* const (&list)[N]) {
  return list[r.below(N)];
}

// v in decimal, zero-padded to at least `width` digits.
void putnum(std::string& out, unsigned long long v, int width) {
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 || buf + sizeof buf - p < width);
  out.append(p, buf + sizeof buf);
}

// v in decimal behind blanks, `width` characters in all.
void putpadded(std::string& out, unsigned long long v, int width) {
  std::string digits;
  putnum(digits, v, 1);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), ' ');
  out += digits;
}

void putdate(Rng& r, std::string& out) {
  putnum(out, 2015 + r.below(10), 4);
  out += '-';
  putnum(out, 1 + r.below(12), 2);
  out += '-';
  putnum(out, 1 + r.below(28), 2);
}

void putcents(std::string& out, long long cents) {
  if (cents < 0) out += '-';
  const unsigned long long a = static_cast<unsigned long long>(cents < 0 ? -cents : cents);
  putnum(out, a / 100, 1);
  out += '.';
  putnum(out, a % 100, 2);
}

// "Last, First", quoted.
void putname(Rng& r, std::string& out) {
  out += '"';
  out += pick(r, kLast);
  out += ", ";
  out += pick(r, kFirst);
  out += '"';
}

// Quoted free text of `min` to `max` words, now and then with a comma.
void puttext(Rng& r, std::string& out, int min, int max) {
  out += '"';
  const int words = min + static_cast<int>(r.below(static_cast<unsigned>(max - min + 1)));
  for (int w = 0; w < words; ++w) {
    if (w > 0) out += r.below(5) == 0 ? ", " : " ";
    out += pick(r, kWords);
  }
  out += '"';
}

// A line feed inside quotes while a record is made: the records are cut
// at their line feeds to fit the size, and this becomes one afterwards.
constexpr char kQuotedLf = '\x01';

// Quoted text of `min` to `max` words, with line feeds and doubled quotes.
void puttextlines(Rng& r, std::string& out, int min, int max) {
  const bool lines = r.below(3) == 0;
  out += '"';
  const int words = min + static_cast<int>(r.below(static_cast<unsigned>(max - min + 1)));
  for (int w = 0; w < words; ++w) {
    if (w > 0) out += lines && r.below(3) == 0 ? kQuotedLf : r.below(5) == 0 ? ',' : ' ';
    if (r.below(12) == 0) {
      out += "\"\"";
      out += pick(r, kWords);
      out += "\"\"";
    } else {
      out += pick(r, kWords);
    }
  }
  out += '"';
}

// The next amount of an account: the same now and then, further from the start otherwise.
long long nextcents(Rng& r, long long cents, int direction) {
  if (r.below(6) == 0) return cents;
  const long long step = 1 + static_cast<long long>(r.below(static_cast<unsigned>(cents > 0 ? cents / 2 : 0) + 3000));
  return cents + direction * step;
}

// One account of keys-first, crlf or longline: 1 to 8 records with amounts that never rise.
void accountkeysfirst(Rng& r, unsigned long long id, const char* eol, std::string& out, bool lines = false) {
  const int count = 1 + static_cast<int>(r.below(8));
  long long cents = 100 + static_cast<long long>(r.below(500000));
  for (int i = 0; i < count; ++i) {
    out += "AC";
    putnum(out, id, 10);
    out += ',';
    putdate(r, out);
    out += ',';
    putcents(out, cents);
    out += ',';
    putname(r, out);
    out += ',';
    out += pick(r, kCurrency);
    out += ',';
    if (lines) puttextlines(r, out, 2, 8);
    else puttext(r, out, 2, 8);
    out += eol;
    cents = nextcents(r, cents, -1);
  }
}

// One account of quoted: the name first, then amounts that never fall.
void accountquoted(Rng& r, unsigned long long id, std::string& out) {
  const int count = 1 + static_cast<int>(r.below(8));
  long long cents = -50000 + static_cast<long long>(r.below(500000));
  for (int i = 0; i < count; ++i) {
    out += "AC";
    putnum(out, id, 10);
    out += ',';
    putname(r, out);
    out += ',';
    putcents(out, cents);
    out += ',';
    putdate(r, out);
    out += ',';
    out += pick(r, kCurrency);
    out += ',';
    puttext(r, out, 2, 8);
    out += '\n';
    cents = nextcents(r, cents, 1);
  }
}

// One group of wide: 1 to 6 records sharing field 20, with rising codes in field 25.
void groupwide(Rng& r, unsigned long long group, unsigned long long& recno, std::string& out) {
  const int count = 1 + static_cast<int>(r.below(6));
  unsigned long long code = r.below(1000);
  for (int i = 0; i < count; ++i) {
    putnum(out, ++recno, 10);                                                  // 1
    out += ',';
    putdate(r, out);                                                           // 2
    out += ',';
    putname(r, out);                                                           // 3
    out += ',';
    out += pick(r, kCurrency);                                                 // 4
    out += ',';
    putcents(out, static_cast<long long>(r.below(2000000)) - 100000);          // 5
    out += ',';
    puttext(r, out, 1, 3);                                                     // 6
    out += ",BR";
    putnum(out, r.below(1000), 3);                                             // 7
    out += ',';
    putpadded(out, r.below(500), 5);                                           // 8
    out += r.below(2) ? ",Y," : ",N,";                                         // 9
    putnum(out, r.below(24), 2);                                               // 10
    out += ':';
    putnum(out, r.below(60), 2);
    out += ',';
    putname(r, out);                                                           // 11
    out += ",0.0";
    putnum(out, r.below(1000), 3);                                             // 12
    out += ",,";                                                               // 13
    out += pick(r, kCountry);                                                  // 14
    out += ',';
    putpadded(out, r.below(100000), 8);                                        // 15
    out += ",INV-";
    putnum(out, r.below(1000000), 6);                                          // 16
    out += ',';
    out += pick(r, kStatus);                                                   // 17
    out += ',';
    puttext(r, out, 1, 2);                                                     // 18
    out += ',';
    putnum(out, r.below(100), 1);                                              // 19
    out += ',';
    putpadded(out, group, 9);                                                  // 20: key
    out += r.below(2) ? ",Y," : ",N,";                                         // 21
    out += '"';
    out += pick(r, kLast);                                                     // 22
    out += "\",";
    putpadded(out, r.below(1000), 4);                                          // 23
    out += ',';
    putnum(out, r.below(100), 2);                                              // 24
    out += ",SKU-";
    code += 1 + r.below(40);
    putnum(out, code, 6);                                                      // 25: key
    out += ',';
    putdate(r, out);                                                           // 26
    out += ',';
    out += pick(r, kWords);                                                    // 27
    out += ',';
    out += pick(r, kCurrency);                                                 // 28
    out += ',';
    putnum(out, r.below(10000), 1);                                            // 29
    out += ',';
    out += pick(r, kStatus);                                                   // 30
    out += '\n';
  }
}

unsigned long long parsesize(const char* s) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (errno != 0 || end == s || v < 0) return 0;
  double mult = 1;
  switch (*end) {
    case 'k': case 'K': mult = 1024.0; ++end; break;
    case 'm': case 'M': mult = 1024.0 * 1024; ++end; break;
    case 'g': case 'G': mult = 1024.0 * 1024 * 1024; ++end; break;
    default: break;
  }
  return *end == '\0' ? static_cast<unsigned long long>(v * mult) : 0;
}

int usage() {
  std::fprintf(stderr, "usage: gen [--layout keys-first|quoted|wide|crlf|longline|multiline] SIZE[K|M|G] [FILE] [SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Layout layout = Layout::KeysFirst;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--layout") == 0) {
    if (arg + 1 >= argc) return usage();
    const LayoutName* found = nullptr;
    for (const LayoutName& l : kLayouts)
      if (std::strcmp(argv[arg + 1], l.name) == 0) found = &l;
    if (found == nullptr) {
      std::fprintf(stderr, "gen: unknown layout '%s'\n", argv[arg + 1]);
      return usage();
    }
    layout = found->layout;
    arg += 2;
  }
  if (argc - arg < 1 || argc - arg > 3) return usage();
  unsigned long long size = parsesize(argv[arg]);
  if (size == 0) {
    std::fprintf(stderr, "gen: bad size '%s'\n", argv[arg]);
    return 2;
  }
  const char* path = argc - arg >= 2 ? argv[arg + 1] : nullptr;
  std::FILE* f = path != nullptr ? std::fopen(path, "wb") : stdout;
  if (f == nullptr) {
    std::perror(path);
    return 1;
  }
  Rng rng{argc - arg >= 3 ? std::strtoull(argv[arg + 2], nullptr, 10) : 20240611};
  const bool longline = layout == Layout::LongLine;
  if (longline) --size;  // room for a line feed behind the last comma, should it be needed

  // Whole records only: the file ends with the last record that still fits.
  std::string chunk, pending;
  unsigned long long written = 0, id = 1000, recno = 0;
  bool full = false;
  while (!full) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      pending.clear();
      id += 1 + rng.below(3);
      switch (layout) {
        case Layout::KeysFirst: case Layout::LongLine: accountkeysfirst(rng, id, "\n", pending); break;
        case Layout::Crlf: accountkeysfirst(rng, id, "\r\n", pending); break;
        case Layout::Multiline: accountkeysfirst(rng, id, "\n", pending, true); break;
        case Layout::Quoted: accountquoted(rng, id, pending); break;
        case Layout::Wide: groupwide(rng, id, recno, pending); break;
      }
      std::size_t fit = 0;  // the records of this group that still fit
      for (std::size_t p = 0; p < pending.size();) {
        const std::size_t eol = pending.find('\n', p) + 1;
        if (written + chunk.size() + eol > size) { full = true; break; }
        fit = p = eol;
      }
      chunk.append(pending, 0, fit);
      if (full) break;
    }
    if (layout == Layout::Multiline)
      for (char& c : chunk)
        if (c == kQuotedLf) c = '\n';
    // One line: every record ends with a comma, and the last comma becomes the line feed.
    if (longline)
      for (char& c : chunk)
        if (c == '\n') c = ',';
    if (longline && full) {
      if (chunk.empty()) chunk.push_back('\n');  // the previous chunk ended exactly at the size
      else chunk.back() = '\n';
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
      std::perror("gen");
      return 1;
    }
    written += chunk.size();
  }
  if (std::fclose(f) != 0) {
    std::perror("gen");
    return 1;
  }
  return 0;
}
