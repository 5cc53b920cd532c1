#include "command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "seqcheck.h"
#include "source.h"
#include "wording.h"

namespace cli {

namespace {

const char kProgram[] = "quernlow-check";


// A text as a line shows it, a key, a field or a file's name: every byte
// that is not printable ASCII, and the backslash and the double quote, as
// \xHH, so that no byte of it can end, forge or garble the line; an empty
// text as "".  A text as cut holds no blank and no quote, so texts written
// one after another stay apart.
std::string shown(std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string s;
  for (const char c : text) {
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

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [OPTION]... [FILE]...\n"
               "Check that the lines of each comma-separated FILE are in order by the keys.\n"
               "With no FILE, or when FILE is -, read standard input.\n"
               "\n"
               "  -k, --key=POS[:c|n][:a|d]  a key on field POS (1 to %d): c CHARACTER\n"
               "                             (bytes, the default) or n NUMERIC; a ascending\n"
               "                             (the default) or d descending; either case.\n"
               "                             One -k per key, at most %d, in order of priority;\n"
               "                             without -k the key is 1:c:a\n"
               "  -t, --delimiter=SEP        fields are separated by the byte SEP, not by\n"
               "                             commas; \\t or tab is the tab\n"
               "      --header               the first line is a header: record 1, but\n"
               "                             neither compared nor a starting point\n"
               "  -u, --unique               a record equal to the one before in every key\n"
               "                             is a fault too\n"
               "      --all                  go on after each fault to the end of the file\n"
               "                             and report every fault, then the number of\n"
               "                             records and faults\n"
               "  -q, --quiet                print no faults and no warnings, only set the\n"
               "                             exit status\n"
               "  -h, --help                 display this help and exit\n"
               "      --version              output version information and exit\n"
               "\n"
               "Each FILE is checked in turn.  Each fault is one line on standard output:\n"
               "  FILE:N: out of order at key K (field F, NUMERIC, descending): 9.5 after 8.1\n"
               "  FILE:N: too short: C fields, key K needs field F: AC1004, 2023-08-02\n"
               "  FILE:N: too short: C fields, fewer than K keys: AC1004\n"
               "  FILE:N: duplicate of record N-1 by every key: 2 after 2      (with -u)\n"
               "where N is the record number, and the texts are the keys compared (record\n"
               "N's first) or the short record's fields, as cut: \"\" is empty, \\xHH a byte\n"
               "that is not printable ASCII, a backslash or a quote.  After a fault, --all\n"
               "takes the next record as a new starting point without comparing it.\n"
               "Warnings on standard error: a NUMERIC key that held no number (it reads\n"
               "as 0), and keys that compared equal only in their first 99 bytes.\n"
               "\n"
               "Fields are cut at commas (or SEP); a double quote turns quoting on and off,\n"
               "blanks are removed everywhere, carriage returns are dropped.  A FILE may be\n"
               "a regular file, a FIFO or a device, and may hold %s\n"
               "data, told by its first bytes whatever its name; the text it decodes to is\n"
               "checked.\n"
               "\n"
               "Examples:\n"
               "  %s -t ';' -k2:n prices.csv      semicolons, field 2 a number\n"
               "  %s -t tab -k1 data.tsv          tab-separated\n"
               "  %s --header -k3 -k1 people.csv  a header line first\n"
               "  %s -u -k1 -k2 keys.csv          every record's keys unique\n"
               "  %s --all a.csv b.csv            every fault of both files\n"
               "  zcat a.csv.gz | %s -k1 -        standard input (or just a.csv.gz)\n"
               "\n"
               "Exit status: 0 if every record of every FILE is in order, 1 if a record is\n"
               "out of order, too short or (with -u) a duplicate, 2 on trouble (a bad option\n"
               "or key, a FILE that cannot be read; the other FILEs are still checked).\n",
               kProgram, SEQ_MAX_FIELDS, SEQ_MAX_KEYS, input::formats(), kProgram, kProgram, kProgram, kProgram,
               kProgram, kProgram);
}

void reportfault(const engine::Description& d, const char* file, const SeqResult& r, const engine::Fault& f,
                 std::FILE* out) {
  if (r.code == SEQ_ORDER) {
    const engine::Description::Key& k = d.keys[r.position - 1];
    std::fprintf(out, "%s:%lld: out of order at key %d (field %d, %s, %s): %s after %s\n", file, r.records,
                 r.position, k.field + 1, k.attr == 1 ? "NUMERIC" : "CHARACTER", k.order < 0 ? "descending" : "ascending",
                 shown(f.key(r.position - 1)).c_str(), shown(f.basekey(r.position - 1)).c_str());
    return;
  }
  if (r.code == SEQ_DUPLICATE) {
    std::string keys, base;
    for (int k = 0; k < f.nkeys; ++k) {
      keys += (k > 0 ? ", " : "") + shown(f.key(k));
      base += (k > 0 ? ", " : "") + shown(f.basekey(k));
    }
    std::fprintf(out, "%s:%lld: duplicate of record %lld by every key: %s after %s\n", file, r.records,
                 r.records - 1, keys.c_str(), base.c_str());
    return;
  }
  // Too short: the first key whose field the record lacks, if any; else it has fewer fields than keys.
  const int fields = r.position;
  const char* noun = plural(fields, "field", "fields");
  std::string texts;
  for (int i = 0; i < f.fields.count; ++i) texts += (i > 0 ? ", " : "") + shown(f.fields[i]);
  for (int i = 0; i < d.nkeys; ++i)
    if (d.keys[i].field >= fields) {
      std::fprintf(out, "%s:%lld: too short: %d %s, key %d needs field %d: %s\n", file, r.records, fields, noun,
                   i + 1, d.keys[i].field + 1, texts.c_str());
      return;
    }
  std::fprintf(out, "%s:%lld: too short: %d %s, fewer than %d keys: %s\n", file, r.records, fields, noun, d.nkeys,
               texts.c_str());
}

// Where the reading rules may have given another answer than the user
// expects, once for each key and kind, on `err` after the file's lines.
void warn(const engine::Description& d, const char* file, const engine::Surprises& s, std::FILE* out,
          std::FILE* err) {
  if (!s.any()) return;
  std::fflush(out);  // after the file's fault lines on a shared terminal
  for (const std::string& words : surprisewords(d, s))
    std::fprintf(err, "%s: %s: warning: %s\n", kProgram, file, words.c_str());
}

// When the name of `file` ends as a compressed format's names do but its
// bytes were not that format, a warning on `err` saying what they were: it
// was checked as what its bytes are (plain text, when cut inside the
// format's first bytes).
void warnformat(const std::string& name, const char* file, input::Kind format, std::FILE* out, std::FILE* err) {
  static const std::pair<const char*, input::Kind> kSuffixes[] = {
      {".gz", input::Kind::Gzip}, {".zst", input::Kind::Zstd}, {".xz", input::Kind::Xz}, {".bz2", input::Kind::Bzip2}};
  for (const auto& [suffix, kind] : kSuffixes)
    if (name.ends_with(suffix) && format != kind) {
      std::fflush(out);  // after what was printed before, on a shared terminal
      std::fprintf(err, "%s: %s: warning: the name ends in %s, but the data is not %s; checked as %s\n", kProgram,
                   file, suffix, input::kindname(kind), input::kindname(format));
    }
}

// An input opened for the check: standard input as it stands, or a path
// opened here and closed with this.
class Opened {
 public:
  // `why` says what is wrong when fd() is below 0.
  Opened(const std::string& file, std::string& why) {
    if (file == "-") {
      fd_ = STDIN_FILENO;
      return;
    }
    why = whyunreadable(file.c_str());
    if (!why.empty()) return;
    fd_ = input::openpath(file.c_str());  // a FIFO waits for its writer here
    if (fd_ < 0) why = std::strerror(-fd_);
    owned_ = fd_ >= 0;
  }
  ~Opened() {
    if (owned_) ::close(fd_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Ends the check on `checker` when it goes, at every return: the threads
// of the parts further on than a fault stop reading, and are waited for,
// before the file's descriptor is closed.
class Ended {
 public:
  explicit Ended(engine::Checker& checker) : checker_(checker) {}
  ~Ended() { checker_.reset(); }
  Ended(const Ended&) = delete;
  Ended& operator=(const Ended&) = delete;

 private:
  engine::Checker& checker_;
};

// Checks one file, as check() describes, and answers its exit status.
int checkfile(const Options& options, const std::string& name, engine::Checker& checker, std::FILE* out,
              std::FILE* err) {
  // The name as every line shows it, escaped as a key text is: no byte of
  // it can end, forge or garble a line, on standard output or error.
  const std::string shownname = shown(name);
  const char* file = shownname.c_str();
  std::string why;
  const Opened in(name, why);
  const Ended ended(checker);  // before `in` closes its descriptor
  if (in.fd() < 0) {
    std::fflush(out);  // what was printed of the files before comes first on a shared terminal
    std::fprintf(err, "%s: %s: %s\n", kProgram, file, why.c_str());
    return EXIT_TROUBLE;
  }

  const engine::Description& d = options.description;
  long long faults = 0;
  SeqResult r = checker.run(in.fd(), SEQ_START, d);
  if (!options.quiet) warnformat(name, file, checker.format(), out, err);
  while (r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE) {
    ++faults;
    if (!options.quiet) {
      reportfault(d, file, r, checker.fault(), out);
      // A fault list that cannot reach its reader is no answer: stop now
      // rather than read the rest of the file into a closed pipe.
      if (std::ferror(out)) return EXIT_TROUBLE;
    }
    if (!options.all) {
      if (!options.quiet) warn(d, file, checker.surprises(), out, err);
      return EXIT_FAULT;
    }
    r = checker.run(in.fd(), SEQ_CONTINUE, d);
  }

  switch (r.code) {
    case SEQ_COMPLETED:
      if (options.all && !options.quiet)
        std::fprintf(out, "%s: %lld %s, %lld %s\n", file, r.records, plural(r.records, "record", "records"),
                     faults, plural(faults, "fault", "faults"));
      if (!options.quiet) warn(d, file, checker.surprises(), out, err);
      return faults == 0 ? EXIT_IN_ORDER : EXIT_FAULT;
    case SEQ_READ_ERROR:
      std::fflush(out);  // the faults before the error come first on a shared terminal
      std::fprintf(err, "%s: %s: read error after %lld %s: %s\n", kProgram, file, r.records,
                   plural(r.records, "record", "records"), checker.readerror().c_str());
      return EXIT_TROUBLE;
    default:  // SEQ_BAD_KEYS: parseargs lets no such table through; SEQ_OPEN_ERROR: the descriptor is open
      std::fprintf(err, "%s: the check refused the key table (result %d)\n", kProgram, r.code);
      return EXIT_TROUBLE;
  }
}

}  // namespace

std::string whyunreadable(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return "not a file or a stream";
  // Opening a FIFO, even without waiting, would let its writer in and then
  // throw away what it wrote when closed: its opening is left to the check.
  if (!S_ISREG(st.st_mode)) return {};
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

int check(const Options& options, engine::Checker& checker, std::FILE* out, std::FILE* err) {
  int status = EXIT_IN_ORDER;
  for (const std::string& file : options.files) {
    status = std::max(status, checkfile(options, file, checker, out, err));
    if (std::ferror(out)) return EXIT_TROUBLE;  // no later file's faults could be written either
  }
  return status;
}

int command(int argc, char* argv[]) {
  const Parsed p = parseargs(argc, argv);
  int status = EXIT_IN_ORDER;
  switch (p.action) {
    case Parsed::Help:
      usage(stdout);
      break;
    case Parsed::Version:
      std::printf("%s %s\nReads plain text, and %s data, from files and streams.\n", kProgram, QUERNLOW_VERSION,
                  input::formats());
      break;
    case Parsed::Refused:
      std::fprintf(stderr, "%s: %s\n", kProgram, p.error.c_str());
      if (p.tryhelp) std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
      return EXIT_TROUBLE;
    case Parsed::Check: {
      engine::Checker checker;
      status = check(p.options, checker, stdout, stderr);
      break;
    }
  }
  // A fault list that did not reach its reader is no answer.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(errno));
    return EXIT_TROUBLE;
  }
  return status;
}

}  // namespace cli
