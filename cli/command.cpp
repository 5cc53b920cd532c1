#include "command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "disk.h"
#include "headernames.h"
#include "progress.h"
#include "report.h"
#include "seam.h"
#include "seqcheck.h"
#include "source.h"

namespace cli {

namespace {

const char kProgram[] = "quernlow-check";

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
               "  -k, --key=NAME[:c|n][:a|d] with --header, a key on the field whose header\n"
               "                             text is NAME (blanks removed, but kept with\n"
               "                             --csv); digits alone (blanks aside) are a POS\n"
               "  -t, --delimiter=SEP        fields are separated by the byte SEP, not by\n"
               "                             commas; \\t or tab is the tab\n"
               "      --decimal-comma        NUMERIC keys have a decimal comma, and points\n"
               "                             that group thousands: 1.234,56 is 1234.56\n"
               "      --thousands=C          NUMERIC keys group thousands with the byte C:\n"
               "                             --thousands=, reads 1,234.56 as 1234.56\n"
               "      --quoted-numbers       every number stands in double quotes, so that\n"
               "                             its comma may also be the delimiter\n"
               "      --header               the first line is a header: record 1, but\n"
               "                             neither compared nor a starting point\n"
               "      --csv                  read by the standard CSV rules: a record ends at\n"
               "                             a line feed outside quotes, a quoted field may\n"
               "                             hold line feeds, SEP and \"\" for one quote,\n"
               "                             blanks are text, keys are compared whole\n"
               "      --escape=C             with --csv, the byte C inside quotes makes the\n"
               "                             next byte text: --escape='\\' reads \"a\\\"b\" as a\"b\n"
               "      --nulls=WHERE          an empty key (a null) stands first or last,\n"
               "                             before or after every other key whatever its\n"
               "                             order, as SQL's NULLS FIRST and NULLS LAST\n"
               "  -u, --unique               a record equal to the one before in every key\n"
               "                             is a fault too\n"
               "      --all                  go on after each fault to the end of the file\n"
               "                             and report every fault, then the number of\n"
               "                             records and faults\n"
               "      --max-faults=N         as --all, but stop a file after N faults\n"
               "      --sequence             the FILEs, in order, are one sequence: each\n"
               "                             file's first record must also follow the last\n"
               "                             record of the file before\n"
               "      --checksum             also count each FILE's records and sum a hash\n"
               "                             of each into a checksum that no order changes:\n"
               "                             FILE: R records, F faults, checksum C, then\n"
               "                             a total line for several FILEs\n"
               "      --checksum-only        only count and sum the records, with no key and\n"
               "                             no order check: for a sort's unsorted input\n"
               "      --same-records-as=INPUT  the FILEs must hold the records of INPUT (one\n"
               "                             option per input file, read with no check):\n"
               "                             a last line says same or different records\n"
               "      --json                 JSON Lines on standard output: an object per\n"
               "                             fault, per warning and per file\n"
               "      --jobs=N               check N files at once (default: one per\n"
               "                             processor); the output is the same\n"
               "      --progress=WHEN        a progress line on standard error: never, auto\n"
               "                             (the default: when it is a terminal) or always\n"
               "  -q, --quiet                print no faults and no warnings, only set the\n"
               "                             exit status\n"
               "  -h, --help                 display this help and exit\n"
               "      --version              output version information and exit\n"
               "\n"
               "Each FILE is checked as if in turn.  Each fault is one line on standard output:\n"
               "  FILE:N: out of order at key K (field F, NUMERIC, descending): 9.5 after 8.1\n"
               "  FILE:N: too short: C fields, key K needs field F: AC1004, 2023-08-02\n"
               "  FILE:N: too short: C fields, fewer than K keys: AC1004\n"
               "  FILE:N: duplicate of record N-1 by every key: 2 after 2      (with -u)\n"
               "where N is the record number, and the texts are the keys compared (record\n"
               "N's first) or the short record's fields, as cut: \"\" is empty, \\xHH a byte\n"
               "that is not printable ASCII, a backslash or a quote.  After a fault, --all\n"
               "takes the next record as a new starting point without comparing it.  With\n"
               "--sequence, a fault against the file before ends in\n"
               "\"(after the last record of FILE)\".  With --csv, where a record may span\n"
               "lines, each fault line also gives the line L on which its record starts,\n"
               "and input that ends inside quotes is a fault of its own:\n"
               "  FILE:N (line L): too short: C fields, key K needs field F: AC1004\n"
               "  FILE:N (line L): a quote opened here is never closed\n"
               "Warnings on standard error: a NUMERIC key that held no number (it reads\n"
               "as 0) or more than its number (as 10,50 or 12kg: only the number is\n"
               "compared), and keys that compared equal only in their first 99 bytes.\n"
               "\n"
               "Without --csv, a record is a line; fields are cut at commas (or SEP); a\n"
               "double quote turns quoting on and off, blanks are removed everywhere,\n"
               "carriage returns are dropped, and keys are compared in their first 99\n"
               "bytes.  A FILE may be a regular file, a FIFO or a device, and may hold\n"
               "%s data, told by its first bytes whatever its name;\n"
               "the text it decodes to is checked.\n"
               "\n"
               "Examples:\n"
               "  %s -t ';' -k2:n prices.csv      semicolons, field 2 a number\n"
               "  %s -t ';' --decimal-comma -k2:n prices.csv   numbers written 1.234,56\n"
               "  %s -t tab -k1 data.tsv          tab-separated\n"
               "  %s --header -k3 -k1 people.csv  a header line first\n"
               "  %s --header -k 'Order Date:n' orders.csv   a key named by the header\n"
               "  %s -u -k1 -k2 keys.csv          every record's keys unique\n"
               "  %s --csv -k2 export.csv   a spreadsheet's export, by standard CSV\n"
               "  %s --all a.csv b.csv            every fault of both files\n"
               "  %s --sequence part-*.csv.gz     part files that must be one sorted run\n"
               "  %s --sequence part-*.gz --same-records-as=in.csv   a sort that lost nothing\n"
               "  zcat a.csv.gz | %s -k1 -        standard input (or just a.csv.gz)\n"
               "\n"
               "Exit status: 0 if every record of every FILE is in order, 1 if a record is\n"
               "out of order, too short, (with -u) a duplicate or (with --csv) a FILE ends\n"
               "inside quotes, 2 on trouble (a bad option or key, a FILE that cannot be\n"
               "read; the other FILEs are still checked), 3 if --same-records-as found other\n"
               "records (and no trouble).\n",
               kProgram, SEQ_MAX_FIELDS, SEQ_MAX_KEYS, input::formats(), kProgram, kProgram, kProgram, kProgram, kProgram,
               kProgram, kProgram, kProgram, kProgram, kProgram, kProgram);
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

// One thing a file's check tells, in the order it tells them: the start
// (its keys, and its first record's), each fault, and the end.  Each
// carries the surprises of the records read so far.
struct Item {
  enum Kind { First, Fault, End, Sum };
  Kind kind = First;
  engine::Description d;                   // First: the keys the file is checked by
  bool named = true;                       // First: every named key found in a header (none is named)
  std::optional<engine::RecordKeys> keys;  // First: the first record's, when it is the file's first after
                                           // any header; End: the last record's, when it is the file's last
  DelimiterHint hint;                      // First, End: the -t that the file's first lines hint at
  input::Kind format = input::Kind::Regular;  // First: what the file's first bytes told it holds
  Found fault;                             // Fault
  Ending ending;                           // End: the result, records and error (faults are the caller's count);
                                           // Sum: Unreadable when the file could not be opened
  engine::SumResult sum;                   // Sum (--checksum): the file's records, last of its items
  engine::Surprises surprises;
};

// Takes the items of one file in turn; false when the file's check is to stop.
using Sink = std::function<bool(Item&&)>;

// The faults at which a file's check stops: 1, the --max-faults limit, or none.
long long faultlimit(const Options& options) {
  if (options.maxfaults > 0) return options.maxfaults;
  return options.goeson() ? std::numeric_limits<long long>::max() : 1;
}

// The record number of a file's first record after any header.
long long firstrecord(const engine::Description& d) { return d.header ? 2 : 1; }

// The fields of `fields` joined by `delimiter`: a line as read, for
// likelydelimiter().
std::string joined(const engine::FieldSet& fields, char delimiter) {
  std::string line;
  for (int i = 0; i < fields.count; ++i) {
    if (i > 0) line += delimiter;
    line += fields[i];
  }
  return line;
}

// The words of a header that refused the named keys: which name, and the
// header's fields.
std::string headerwords(const engine::HeaderNames& h, const std::vector<std::string>& names) {
  if (h.outcome == engine::HeaderNames::TooWide)
    return "the header has " + std::to_string(SEQ_MAX_FIELDS) + " fields or more: give keys by position";
  std::string fields;
  for (std::size_t i = 0; i < h.fields.size(); ++i) fields += (i > 0 ? ", " : "") + jsonstring(h.fields[i]);
  return "the header " + std::string(h.outcome == engine::HeaderNames::Missing ? "has no field " : "has more than one field ") +
         jsonstring(names[static_cast<std::size_t>(h.key)]) + " (key " + std::to_string(h.key + 1) +
         "); its fields are: " + fields;
}

}  // namespace

HeaderNames readheader(engine::Checker& checker, int fd, const std::vector<std::string>& names,
                       engine::Description& d, SeqResult& r, std::string& why) {
  const engine::HeaderNames h = engine::readheader(checker, fd, names, d, r);
  switch (h.outcome) {
    case engine::HeaderNames::Found: return HeaderNames::Found;
    case engine::HeaderNames::None: return HeaderNames::None;
    default: why = headerwords(h, names); return HeaderNames::Refused;
  }
}

namespace {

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

// Shows the check on `checker` in the progress line, if there is one,
// while it lives.
class Watched {
 public:
  Watched(ProgressLine* line, const engine::Checker& checker, const std::string& file) : line_(line), checker_(checker) {
    if (line_ != nullptr) line_->begin(checker_, file);
  }
  ~Watched() {
    if (line_ != nullptr) line_->end(checker_);
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

 private:
  ProgressLine* line_;
  const engine::Checker& checker_;
};

// Checks the file `name` on `checker` by options, telling `sink` what it
// finds in turn; stops when the sink says so, at the limit of faults, or
// when `cancel` is set.
void checkfile(const Options& options, const std::string& name, const Opened& in, std::string why,
               engine::Checker& checker, const Sink& sink, ProgressLine* progress, const std::atomic<bool>* cancel) {
  const Ended ended(checker);  // before `in` closes its descriptor
  const Watched watched(progress, checker, name);
  Item end;
  end.kind = Item::End;
  if (in.fd() < 0) {
    end.ending = {Ending::Unreadable, 0, 0, false, why};
    sink(std::move(end));
    return;
  }
  engine::Description d = options.description;
  bool named = true;
  std::optional<std::string> headerline;  // the header line's fields, when they were read as such
  SeqResult r;
  if (options.named()) {
    const HeaderNames header = readheader(checker, in.fd(), options.names, d, r, why);
    if (r.code == SEQ_SHORT && r.records == 1) headerline = joined(checker.fault().fields, d.delimiter);
    if (header == HeaderNames::Refused) {
      end.ending = {Ending::Unreadable, 0, 0, false, why};
      if (headerline) end.hint = likelydelimiter(headerline, std::nullopt, d.delimiter);
      sink(std::move(end));
      return;
    }
    named = header == HeaderNames::Found;
    if (named) r = checker.run(in.fd(), SEQ_CONTINUE, d);
  } else {
    r = checker.run(in.fd(), SEQ_START, d);
  }

  Item first;
  first.d = d;
  first.named = named;
  first.format = checker.format();
  // The first and last records' keys go to the seams of --sequence only:
  // a key may be megabytes long by the standard rules, and is copied only there.
  if (const engine::RecordKeys* k = checker.firstkeys();
      options.sequence && k != nullptr && k->record == firstrecord(d))
    first.keys = *k;
  if (r.code == SEQ_SHORT && r.records == firstrecord(d))
    first.hint = likelydelimiter(headerline, joined(checker.fault().fields, d.delimiter), d.delimiter);
  first.surprises = checker.surprises();
  if (!sink(std::move(first))) return;

  const long long limit = faultlimit(options);
  long long faults = 0;
  while (r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE) {
    Item f;
    f.kind = Item::Fault;
    f.fault = found(r, checker.fault(), checker.line());
    f.surprises = checker.surprises();
    // The caller stops at this fault when it is the last it takes.
    if (!sink(std::move(f)) || ++faults >= limit) return;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return;
    r = checker.run(in.fd(), SEQ_CONTINUE, d);
  }
  end.surprises = checker.surprises();
  end.ending.records = r.records;
  end.ending.line = checker.line();
  switch (r.code) {
    case SEQ_COMPLETED:
      end.ending.result = faults > 0 ? Ending::OutOfOrder : Ending::InOrder;
      if (const engine::RecordKeys* k = checker.lastkeys(); options.sequence && k != nullptr && k->record == r.records)
        end.keys = *k;
      break;
    case SEQ_READ_ERROR:
      end.ending.result = Ending::ReadError;
      end.ending.error = checker.readerror();
      break;
    case SEQ_OPEN_QUOTE: {
      // A fault of the input, told as one, that also ends its check.
      Item f;
      f.kind = Item::Fault;
      f.fault = found(r, engine::Fault{}, checker.line());
      f.surprises = end.surprises;
      if (!sink(std::move(f))) return;
      end.ending.result = Ending::OpenQuote;
      break;
    }
    default:  // SEQ_BAD_KEYS: parseargs lets no such table through; SEQ_OPEN_ERROR: the descriptor is open
      end.ending.result = Ending::Unreadable;
      end.ending.error = "the check refused the key table (result " + std::to_string(r.code) + ")";
      break;
  }
  sink(std::move(end));
}

// Checks the file `name` on `checker` by options, telling `sink` what it
// finds in turn; stops when the sink says so, at the limit of faults, or
// when `cancel` is set.  Under --checksum its records are also summed
// (a plain regular file on a thread of its own while the check runs,
// anything else in the check's own reads), and read to the end whether
// or not the check stopped at a fault: an Item::Sum follows, last, even
// when the sink wanted no more.  Under --checksum-only that item alone.
void runfile(const Options& options, const std::string& name, engine::Checker& checker, const Sink& sink,
             ProgressLine* progress, const std::atomic<bool>* cancel = nullptr) {
  std::string why;
  const Opened in(name, why);
  if (!options.checksum) {
    checkfile(options, name, in, why, checker, sink, progress, cancel);
    return;
  }
  Item sum;
  sum.kind = Item::Sum;
  if (in.fd() < 0) {
    sum.ending = {Ending::Unreadable, 0, 0, false, why};
    if (!options.checksumonly) checkfile(options, name, in, why, checker, sink, progress, cancel);
    sink(std::move(sum));
    return;
  }
  if (options.checksumonly) {
    sum.sum = engine::sumfd(in.fd(), options.sumrules(), 0, cancel);
  } else if (input::kindof(in.fd()) == input::Kind::Regular) {
    // A plain regular file: summed by a pass of its own beside the check,
    // reading at offsets.
    std::jthread summing([&] { sum.sum = engine::sumfd(in.fd(), options.sumrules(), 0, cancel); });
    checkfile(options, name, in, why, checker, sink, progress, cancel);
  } else {
    // Anything else is summed as the check reads and decodes it, and read
    // on to its end past where the check stopped.  A file that turned out
    // to be plain after all (written in between) is summed on its own.
    checker.sumwith(options.sumrules());
    checkfile(options, name, in, why, checker, sink, progress, cancel);
    if (std::optional<engine::SumResult> fused = checker.takesum(cancel)) sum.sum = std::move(*fused);
    else sum.sum = engine::sumfd(in.fd(), options.sumrules(), 0, cancel);
  }
  sink(std::move(sum));
}

// The surprises of a file's records up to `record`, the first whose keys
// were cut, from those of more records: only that record's own count.
engine::Surprises upto(const engine::Surprises& s, long long record) {
  engine::Surprises t;
  for (int k = 0; k < SEQ_MAX_KEYS; ++k) {
    if (s.firstnonumber[k] != 0 && s.firstnonumber[k] <= record) {
      t.nonumber[k] = 1;
      t.firstnonumber[k] = s.firstnonumber[k];
      t.nonumberline[k] = s.nonumberline[k];
    }
    if (s.firstmorethan[k] != 0 && s.firstmorethan[k] <= record) {
      t.morethan[k] = 1;
      t.firstmorethan[k] = s.firstmorethan[k];
      t.morethanline[k] = s.morethanline[k];
      std::memcpy(t.firstmoretext[k], s.firstmoretext[k], sizeof t.firstmoretext[k]);
    }
    if (s.firstcutequal[k] != 0 && s.firstcutequal[k] <= record) t.firstcutequal[k] = s.firstcutequal[k];
  }
  if (s.firstzeroended != 0 && s.firstzeroended <= record) {
    t.zeroended = 1;
    t.firstzeroended = s.firstzeroended;
    t.zeroendedline = s.zeroendedline;
  }
  if (s.firstopenquote != 0 && s.firstopenquote <= record) t.firstopenquote = s.firstopenquote;
  if (s.firstemptyline != 0 && s.firstemptyline <= record) {
    t.emptylines = 1;
    t.firstemptyline = s.firstemptyline;
  }
  t.crlines = s.crlines;  // known from the start
  return t;  // a 0x1A is met only at the end
}

// Takes the items of the files in their order, one file after another,
// and prints them through a Writer: the seam between files under
// --sequence, the limit of faults, each file's end and status.
class Printer {
 public:
  Printer(const Options& options, Writer& writer, std::FILE* out, ProgressLine* progress)
      : options_(options), writer_(writer), out_(out), progress_(progress), limit_(faultlimit(options)) {
    // The inputs of --same-records-as are summed meanwhile, one after
    // another, each on the cores it finds free.
    if (!options.sameas.empty())
      inputs_ = std::async(std::launch::async, [&options] {
        std::vector<engine::SumResult> sums;
        for (const std::string& input : options.sameas) sums.push_back(engine::sumpath(input, options.sumrules()));
        return sums;
      });
  }

  // The next file's items follow.
  void begin(const std::string& file) {
    file_ = file;
    d_ = options_.description;
    faults_ = 0;
    lastfault_ = 0;
    ended_ = false;
    awaiting_ = options_.checksum;
    checktrouble_ = false;
  }

  // True while the file's Item::Sum is still to come (--checksum): the
  // file's items are then taken on after take() has answered false.
  bool awaiting() const { return awaiting_; }

  // One item of the file begun; false once the file needs no more.
  bool take(Item&& it) {
    if (ended_ && it.kind != Item::Sum) return false;
    // Whatever it prints comes on a line of its own, the progress line cleared.
    const std::unique_lock<std::mutex> held = progress_ != nullptr ? progress_->hold() : std::unique_lock<std::mutex>{};
    switch (it.kind) {
      case Item::Sum:
        return summed(it);
      case Item::First:
        d_ = it.d;
        hint_ = it.hint;
        writer_.misnamed(file_, it.format);
        if (options_.sequence && options_.named() && it.named) {
          if (!seqkeys_) {
            seqkeys_ = d_;
            seqfile_ = file_;
          } else if (!(*seqkeys_ == d_)) {
            return endfile({Ending::Unreadable, 0, 0, false,
                            "the header names the keys' fields at other positions than the header of " + seqfile_},
                           {});
          }
        }
        if (options_.sequence && it.keys && seams_.last() != nullptr) {
          const SeqResult r = seams_.first(d_, *it.keys);
          if (r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE) {
            Found f;
            f.code = r.code;
            f.record = it.keys->record;
            f.line = it.keys->line;
            f.position = r.position;
            for (int k = 0; k < d_.nkeys; ++k) {
              f.keys.emplace_back(it.keys->key(k));
              f.base.emplace_back(seams_.last()->key(k));
            }
            f.afterfile = seams_.lastfile();
            if (!fault(f)) return false;
            if (faults_ >= limit_) return stop(f.record, f.line, upto(it.surprises, f.record));
          }
        }
        return good();
      case Item::Fault:
        if (!fault(it.fault)) return false;
        // An open quote ends the check: its End follows, whatever the limit.
        if (faults_ >= limit_ && it.fault.code != SEQ_OPEN_QUOTE)
          return stop(it.fault.record, it.fault.line, it.surprises);
        return good();
      case Item::End: {
        if (it.hint.sep != 0) hint_ = it.hint;
        Ending e = it.ending;
        e.faults = faults_;
        if (e.result == Ending::InOrder && faults_ > 0) e.result = Ending::OutOfOrder;
        endfile(e, it.surprises);
        // After an open quote, the file's last record is the one never closed.
        const bool whole = e.result == Ending::InOrder || e.result == Ending::OutOfOrder;
        seams_.end(whole ? engine::Seams::Ended::Whole : engine::Seams::Ended::Cut, e.records, firstrecord(d_),
                   lastfault_, it.keys ? &*it.keys : nullptr, file_);
        return false;
      }
    }
    return false;
  }

  // After the last file: under --checksum the total of more than one
  // file, and the comparison of --same-records-as, whose difference is
  // EXIT_DIFFERENT unless there was trouble.  Returns the command's status.
  int finish() {
    if (!options_.checksum) return status_;
    if (options_.files.size() > 1) writer_.total(total_, notread_);
    if (inputs_.valid()) {
      const std::vector<engine::SumResult> sums = inputs_.get();
      engine::Tally input;
      std::optional<std::string> unread;
      for (std::size_t i = 0; i < sums.size(); ++i) {
        input += sums[i].tally;
        if (!sums[i].complete) {
          writer_.trouble(options_.sameas[i], sums[i].error);
          if (!unread) unread = options_.sameas[i];
          status_ = EXIT_TROUBLE;
        }
      }
      if (!unread && notread_ > 0) unread = firstnotread_;
      writer_.samerecords(input, total_, unread ? &*unread : nullptr);
      if (!unread && !(input == total_) && status_ != EXIT_TROUBLE) status_ = EXIT_DIFFERENT;
    }
    return status_;
  }

  // The file's status so far: EXIT_* of command.h.
  int status() const { return status_; }
  // True when writing to `out` failed: nothing more can be told.
  bool failed() const { return std::ferror(out_) != 0; }

 private:
  bool good() const { return !failed(); }
  bool fault(const Found& f) {
    ++faults_;
    lastfault_ = f.record;
    status_ = std::max(status_, static_cast<int>(EXIT_FAULT));
    writer_.fault(file_, d_, f);
    return good();
  }
  // The file's check stops at its fault at `record`: the last it reports.
  bool stop(long long record, long long line, const engine::Surprises& s) {
    endfile({Ending::OutOfOrder, record, faults_, true, {}, line}, s);
    seams_.end(engine::Seams::Ended::Cut, 0, 0, 0, nullptr, file_);  // its last record is not known
    return false;
  }
  bool endfile(const Ending& e, const engine::Surprises& s) {
    ended_ = true;
    // The hint before the file's summary; after the trouble it may mend.
    const bool trouble = e.result == Ending::Unreadable;
    if (!trouble) hintonce();
    checktrouble_ = e.result == Ending::ReadError || trouble;
    if (awaiting_ && !checktrouble_) {
      // The summary waits for the checksum of the file's records.
      pending_ = e;
      pendingsurprises_ = s;
      return false;
    }
    writer_.end(file_, d_, e, s);
    if (trouble) hintonce();
    if (e.result == Ending::ReadError || e.result == Ending::Unreadable) {
      status_ = EXIT_TROUBLE;
      seams_.end(engine::Seams::Ended::Cut, 0, 0, 0, nullptr, file_);
    }
    return false;
  }

  // The file's Item::Sum: under --checksum-only all there is of it;
  // under --checksum its summary, told now with the checksum.  A file
  // that was not read to its end (its check's trouble told already) has
  // no checksum, and neither has the total.
  bool summed(const Item& it) {
    const engine::SumResult& r = it.sum;
    if (options_.checksumonly) {
      if (it.ending.result == Ending::Unreadable || !r.complete) {
        const Ending e = it.ending.result == Ending::Unreadable
                             ? it.ending
                             : Ending{Ending::ReadError, r.tally.records, 0, false, r.error};
        writer_.end(file_, d_, e, {});
        unread();
      } else {
        writer_.summed(file_, r.tally);
        total_ += r.tally;
      }
      return false;
    }
    if (!awaiting_) return false;
    awaiting_ = false;
    if (!ended_ || checktrouble_) {  // no summary: the check's trouble was told, or the printing failed
      unread();
      return false;
    }
    if (!r.complete) {
      writer_.end(file_, d_, pending_, pendingsurprises_);
      writer_.trouble(file_, "checksum: read error after " + std::to_string(r.tally.records) + " " +
                                 plural(r.tally.records, "record", "records") + ": " + r.error);
      unread();
      return false;
    }
    writer_.end(file_, d_, pending_, pendingsurprises_, &r.tally);
    total_ += r.tally;
    return false;
  }
  void unread() {
    if (notread_++ == 0) firstnotread_ = file_;
    status_ = EXIT_TROUBLE;
  }

  void hintonce() {
    if (hint_.sep == 0 || hinted_) return;
    writer_.delimiterhint(file_, hint_);
    hinted_ = true;
  }

  const Options& options_;
  Writer& writer_;
  std::FILE* out_;
  ProgressLine* progress_;
  const long long limit_;
  int status_ = EXIT_IN_ORDER;
  // The last record of the files so far, for --sequence, and its file.
  engine::Seams seams_;
  // Under --sequence with named keys: the first file's keys, which every
  // file's header must give.
  std::optional<engine::Description> seqkeys_;
  std::string seqfile_;
  bool hinted_ = false;
  // The file under way.
  std::string file_;
  engine::Description d_;
  long long lastfault_ = 0;  // the record of the file's last fault so far, the seam's included; 0: none
  long long faults_ = 0;
  bool ended_ = false;
  DelimiterHint hint_;
  // --checksum: the file's Item::Sum is still to come; its check's trouble
  // was told; the summary that waits for it.  The files' records so far,
  // and those not read to their end; the inputs of --same-records-as.
  bool awaiting_ = false;
  bool checktrouble_ = false;
  Ending pending_;
  engine::Surprises pendingsurprises_;
  engine::Tally total_;
  int notread_ = 0;
  std::string firstnotread_;
  std::future<std::vector<engine::SumResult>> inputs_;
};

std::unique_ptr<Writer> writerfor(const Options& options, std::FILE* out, std::FILE* err) {
  return options.json ? jsonwriter(options, out, err) : textwriter(options, out, err);
}

// The items of one file, handed from the thread that checks it to the
// thread that prints: at most kRoom waiting, so that a file checked ahead
// of its turn holds a few of them and then waits.
class Lane {
 public:
  static constexpr std::size_t kRoom = 256;
  // From the checking thread: false once the printer wants no more.
  bool put(Item&& it) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return items_.size() < kRoom || cancelled_; });
    if (cancelled_) return false;
    items_.push_back(std::move(it));
    ready_.notify_one();
    return true;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_one();
  }
  // From the printing thread: the next item, or none once the file's check has ended.
  std::optional<Item> get() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    Item it = std::move(items_.front());
    items_.pop_front();
    room_.notify_one();
    return it;
  }
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    stop.store(true, std::memory_order_relaxed);
    items_.clear();
    room_.notify_one();
  }
  std::atomic<bool> stop{false};

 private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Item> items_;
  bool closed_ = false, cancelled_ = false;
};
}  // namespace

int check(const Options& options, engine::Checker& checker, std::FILE* out, std::FILE* err, ProgressLine* progress) {
  const std::unique_ptr<Writer> writer = writerfor(options, out, err);
  Printer printer(options, *writer, out, progress);
  for (const std::string& file : options.files) {
    printer.begin(file);
    runfile(options, file, checker, [&](Item&& it) { return printer.take(std::move(it)); }, progress);
    if (printer.failed()) return EXIT_TROUBLE;  // no later file's faults could be written either
  }
  return printer.finish();
}

int checkatonce(const Options& options, int jobs, std::FILE* out, std::FILE* err, ProgressLine* progress) {
  const std::size_t n = options.files.size();
  const std::size_t threads = std::min(n, static_cast<std::size_t>(std::max(jobs, 1)));
  if (threads <= 1) {
    engine::Checker checker;
    checker.keepwholekeys(options.sequence);  // only the seams compare them
    return check(options, checker, out, err, progress);
  }
  const std::unique_ptr<Writer> writer = writerfor(options, out, err);
  Printer printer(options, *writer, out, progress);
  std::vector<Lane> lanes(n);
  std::atomic<std::size_t> next{0};
  bool failed = false;
  {
    // Each thread takes the next file not yet taken, so that the file to
    // be printed next is always being checked or done.  Joined at the end
    // of this block, every lane cancelled by then if printing stopped.
    std::vector<std::jthread> checkers;
    for (std::size_t t = 0; t < threads; ++t)
      checkers.emplace_back([&] {
        engine::Checker checker;
        checker.keepwholekeys(options.sequence);
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
          Lane& lane = lanes[i];
          runfile(options, options.files[i], checker, [&](Item&& it) { return lane.put(std::move(it)); }, progress,
                  &lane.stop);
          checker.reset();
          lane.close();
        }
      });
    for (std::size_t i = 0; i < n; ++i) {
      printer.begin(options.files[i]);
      while (std::optional<Item> it = lanes[i].get())
        if (!printer.take(std::move(*it)) && !printer.awaiting()) break;
      lanes[i].cancel();  // whatever it would still tell
      if (printer.failed()) {
        failed = true;
        for (Lane& lane : lanes) lane.cancel();
        break;
      }
    }
  }
  return failed ? EXIT_TROUBLE : printer.finish();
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
      // The progress line lives, and its thread runs, for the checks alone.
      const ShowProgress show = p.options.quiet ? ShowProgress::Never : p.options.progress;
      std::optional<ProgressLine> progress;
      if (show == ShowProgress::Always || (show == ShowProgress::Auto && ::isatty(STDERR_FILENO) == 1)) {
        progress.emplace(stderr);
        progress->start();
      }
      status = checkatonce(p.options, p.options.jobs > 0 ? p.options.jobs : engine::usablecpus(), stdout, stderr,
                           progress ? &*progress : nullptr);
      if (progress) progress->stop();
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
