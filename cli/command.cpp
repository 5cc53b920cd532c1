#include "command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "seqcheck.h"
#include "source.h"

namespace cli {

namespace {

const char kProgram[] = "quernlow-check";

const char* plural(long long n, const char* one, const char* many) { return n == 1 ? one : many; }

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [OPTION]... [FILE]\n"
               "Check that the lines of the comma-separated FILE are in order by the keys.\n"
               "With no FILE, or when FILE is -, read standard input.\n"
               "\n"
               "  -k, --key=POS[:c|n][:a|d]  a key on field POS (1 to %d): c CHARACTER\n"
               "                             (bytes, the default) or n NUMERIC; a ascending\n"
               "                             (the default) or d descending; either case.\n"
               "                             One -k per key, at most %d, in order of priority;\n"
               "                             without -k the key is 1:c:a\n"
               "      --all                  go on after each fault to the end of the file\n"
               "                             and report every fault, then the number of\n"
               "                             records and faults\n"
               "  -q, --quiet                print no faults, only set the exit status\n"
               "  -h, --help                 display this help and exit\n"
               "      --version              output version information and exit\n"
               "\n"
               "Each fault is one line on standard output:\n"
               "  FILE:N: out of order at key K (field F, NUMERIC, descending)\n"
               "  FILE:N: too short: C fields, key K needs field F\n"
               "where N is the record number.  After a fault, --all takes the next record\n"
               "as a new starting point without comparing it with the one at fault.\n"
               "\n"
               "Fields are cut at commas; a double quote turns quoting on and off, blanks\n"
               "are removed everywhere, carriage returns are dropped.  FILE may be a\n"
               "regular file, a FIFO or a device, and may hold %s data, told by\n"
               "its first bytes whatever its name; the text it decodes to is checked.\n"
               "\n"
               "Exit status: 0 if every record is in order, 1 if a record is out of order\n"
               "or too short, 2 on trouble (a bad option or key, a file that cannot be read).\n",
               kProgram, SEQ_MAX_FIELDS, SEQ_MAX_KEYS, input::formats());
}

// The key table in the engine's terms.
struct Table {
  int n = 0;
  int ptr[SEQ_MAX_KEYS] = {}, attr[SEQ_MAX_KEYS] = {}, order[SEQ_MAX_KEYS] = {};
  explicit Table(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      ptr[n] = k.field - 1;
      attr[n] = k.numeric ? 1 : 0;
      order[n] = k.descending ? -1 : 1;
      ++n;
    }
  }
};

void reportfault(const Options& o, const SeqResult& r, std::FILE* out) {
  const char* file = o.file.c_str();
  if (r.code == SEQ_ORDER) {
    const Key& k = o.keys[static_cast<std::size_t>(r.position - 1)];
    std::fprintf(out, "%s:%lld: out of order at key %d (field %d, %s, %s)\n", file, r.records, r.position,
                 k.field, k.numeric ? "NUMERIC" : "CHARACTER", k.descending ? "descending" : "ascending");
    return;
  }
  // Too short: the first key whose field the record lacks, if any; else it has fewer fields than keys.
  const int fields = r.position;
  const char* noun = plural(fields, "field", "fields");
  for (std::size_t i = 0; i < o.keys.size(); ++i)
    if (o.keys[i].field > fields) {
      std::fprintf(out, "%s:%lld: too short: %d %s, key %zu needs field %d\n", file, r.records, fields, noun,
                   i + 1, o.keys[i].field);
      return;
    }
  std::fprintf(out, "%s:%lld: too short: %d %s, fewer than %zu keys\n", file, r.records, fields, noun,
               o.keys.size());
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

namespace {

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

}  // namespace

int check(const Options& options, engine::Checker& checker, std::FILE* out, std::FILE* err) {
  const char* file = options.file.c_str();
  std::string why;
  const Opened in(options.file, why);
  if (in.fd() < 0) {
    std::fprintf(err, "%s: %s: %s\n", kProgram, file, why.c_str());
    return EXIT_TROUBLE;
  }

  const Table t(options.keys);
  long long faults = 0;
  SeqResult r = checker.run(in.fd(), SEQ_START, t.n, t.ptr, t.attr, t.order);
  while (r.code == SEQ_ORDER || r.code == SEQ_SHORT) {
    ++faults;
    if (!options.quiet) {
      reportfault(options, r, out);
      // A fault list that cannot reach its reader is no answer: stop now
      // rather than read the rest of the file into a closed pipe.
      if (std::ferror(out)) return EXIT_TROUBLE;
    }
    if (!options.all) return EXIT_FAULT;
    r = checker.run(in.fd(), SEQ_CONTINUE, t.n, t.ptr, t.attr, t.order);
  }

  switch (r.code) {
    case SEQ_COMPLETED:
      if (options.all && !options.quiet)
        std::fprintf(out, "%s: %lld %s, %lld %s\n", file, r.records, plural(r.records, "record", "records"),
                     faults, plural(faults, "fault", "faults"));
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
