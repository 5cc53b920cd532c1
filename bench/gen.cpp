// Writes a realistic comma-separated file of about SIZE bytes to FILE (or
// standard output), the same bytes for the same SIZE and SEED:
//
//   AC0000012345,2023-07-14,1234.56,"Hartley, Mona",EUR,"paid in full, thanks"
//
// Field 1 is an account id that never decreases; the records of one account
// come with descending amounts in field 3.  The file is therefore in order
// for field 1 ascending as text, for field 1 ascending plus field 3
// descending as a number, and for a byte-wise stable sort on field 1.
// Quoted fields hold commas and blanks; the last field is free text.
//
//   gen SIZE [FILE] [SEED]     SIZE in bytes, or with a K, M or G suffix
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

template <std::size_t N>
const char* pick(Rng& r, const char* const (&list)[N]) {
  return list[r.below(N)];
}

void put(std::string& out, const char* s) { out += s; }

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

// One account: 1 to 8 records with amounts that never rise.
void account(Rng& r, unsigned long long id, std::string& out) {
  const int count = 1 + static_cast<int>(r.below(8));
  long long cents = 100 + static_cast<long long>(r.below(500000));
  for (int i = 0; i < count; ++i) {
    put(out, "AC");
    putnum(out, id, 10);
    out += ',';
    putnum(out, 2015 + r.below(10), 4);
    out += '-';
    putnum(out, 1 + r.below(12), 2);
    out += '-';
    putnum(out, 1 + r.below(28), 2);
    out += ',';
    if (cents < 0) out += '-';
    const unsigned long long a = static_cast<unsigned long long>(cents < 0 ? -cents : cents);
    putnum(out, a / 100, 1);
    out += '.';
    putnum(out, a % 100, 2);
    out += ",\"";
    put(out, pick(r, kLast));
    out += ", ";
    put(out, pick(r, kFirst));
    out += "\",";
    put(out, pick(r, kCurrency));
    out += ",\"";
    const int words = 2 + static_cast<int>(r.below(7));
    for (int w = 0; w < words; ++w) {
      if (w > 0) out += r.below(5) == 0 ? ", " : " ";
      put(out, pick(r, kWords));
    }
    out += "\"\n";
    // Next amount: the same now and then, lower otherwise, now and then below zero.
    if (r.below(6) != 0) cents -= 1 + static_cast<long long>(r.below(static_cast<unsigned>(cents > 0 ? cents / 2 : 0) + 3000));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: gen SIZE[K|M|G] [FILE] [SEED]\n");
    return 2;
  }
  const unsigned long long size = parsesize(argv[1]);
  if (size == 0) {
    std::fprintf(stderr, "gen: bad size '%s'\n", argv[1]);
    return 2;
  }
  std::FILE* f = argc >= 3 ? std::fopen(argv[2], "wb") : stdout;
  if (f == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  Rng rng{argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 20240611};

  // Whole lines only: the file ends with the last line that still fits.
  std::string chunk, pending;
  unsigned long long written = 0, id = 1000;
  bool full = false;
  while (!full) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      pending.clear();
      id += 1 + rng.below(3);
      account(rng, id, pending);
      std::size_t fit = 0;  // the lines of this account that still fit
      for (std::size_t p = 0; p < pending.size();) {
        const std::size_t eol = pending.find('\n', p) + 1;
        if (written + chunk.size() + eol > size) { full = true; break; }
        fit = p = eol;
      }
      chunk.append(pending, 0, fit);
      if (full) break;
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
