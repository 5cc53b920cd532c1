#include "checker.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <exception>
#include <stop_token>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "disk.h"
#include "fastpath.h"
#include "reader.h"
#include "record.h"

namespace engine {

namespace {

// True when bytes[0, n) hold more than line ends and 0x1A bytes: text
// that a 0x1A before them kept from being read.
bool textafter(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != '\x1A') return true;
  return false;
}

// Reads `source` to its end, for its checks alone: 0 when they pass, else
// the error number of its failure.  Sets *text when `text` is given and
// what it read holds text (textafter()).
int drain(input::Source& source, bool* text = nullptr) {
  char sink[16 * 1024];
  long got;
  while ((got = source.read(sink, sizeof sink)) > 0)
    if (text != nullptr && !*text) *text = textafter(sink, static_cast<std::size_t>(got));
  return got < 0 ? static_cast<int>(-got) : 0;
}

// The UTF-8 byte-order mark, which is no text at the very start of a file.
constexpr char kOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

// One part of a split check: the file's bytes from `from`, the start of a
// line, to `to`, the start of the next part (or the end of the file for the
// last), read, cut and compared on a thread of its own while the check
// before it goes on.  Its first record only becomes its base: whether it
// is in order after the last record before the part is decided when the
// check gets there, from its keys kept in `firstkeys`.  Everything but
// `progress` is written by the thread and read only after it has been
// joined.
struct Part {
  Part(std::size_t blocksize, Simd simd) : block(std::make_unique<BlockReader>(blocksize, simd)) {}

  std::unique_ptr<BlockReader> block;
  KeySet keysets[2];
  KeySet firstkeys;                // its first record's, when `hasfirst`
  Progress progress;               // its own: records of the part, bytes as file offsets
  unsigned long long from = 0, to = kNoLimit;
  unsigned long long firstend = 0;  // where its second record starts, when `hasfirst`
  // Its answer, once the thread has ended: whether its first record became
  // its base (whole, not short), the loop's stop and the records of the
  // part up to it; or what reading threw.
  bool hasfirst = false;
  LoopStop stop{SEQ_COMPLETED, 0};
  long long records = 0;
  // Its loop's base and record where it stopped: at a fault, the base and
  // the record at fault (or the short record's fields); at the end of the
  // part, the base is its last record.  And its surprises, numbered from 1.
  const KeySet* atbase = nullptr;
  const KeySet* atrec = nullptr;
  FieldSet shortfields;
  Surprises surprises;
  std::exception_ptr failure;
  // Joinable exactly while the part is under way: started and neither taken
  // nor dropped; stopped through the check's `partstop`, not its own stop
  // source.  Declared last, so that it is joined before anything it uses goes.
  std::jthread thread;

  void run(const FastPath& fast, const KeyPlan& plan, std::stop_token cancel) {
    RecordLoop loop{*block, plan, &keysets[0], &keysets[1], 0, true, progress};
    loop.shortfields = &shortfields;
    loop.cancel = std::move(cancel);
    loop.stopat = 1;
    stop = fast.check(loop);
    hasfirst = stop.code == kLoopPaused && loop.records == 1;
    if (hasfirst) {
      firstkeys = *loop.prev;  // the base now
      firstend = block->offset();
      loop.stopat = std::numeric_limits<long long>::max();
      stop = fast.check(loop);
    }
    records = loop.records;
    atbase = loop.prev;
    atrec = loop.cur;
    surprises = loop.surprises;
    publish(loop, records);
  }
};

// The state of one check, with every buffer it uses, allocated once with
// the Checker: fixed sizes, but for the plain path's line, which grows to
// the longest line read, and the readers of the parts of a split check,
// allocated at the first split into that many.
struct Checker::State {
  State(Path p, std::size_t blocksz, Simd s, Split splitting)
      : path(p),
        fast(fastpath(s)),
        simd(s),
        blocksize(blocksz),
        split(std::move(splitting)),
        block(p == Path::Fast ? std::make_unique<BlockReader>(blocksz, s) : nullptr) {
    line.reserve(4096);
  }
  ~State() { closeinput(); }

  const Path path;
  const FastPath& fast;            // fast path: its code for the processor
  const Simd simd;
  const std::size_t blocksize;     // fast path: bytes per read
  const Split split;               // fast path: how big files are cut into parts
  int infile = -1;                 // open input, or -1
  bool ownsfile = false;           // infile was opened by the start, and is closed with the check
  // The input when it is not a plain regular file (a stream, or compressed
  // data), read front to back through `fromsource`; null for a plain
  // regular file, read at offsets through `read`.  Lives while the check is open.
  std::unique_ptr<input::Source> source;
  input::Kind format = input::Kind::Regular;  // what the last start's input held
  // The first bytes of a source's text, read by the start to look for a
  // byte-order mark and handed to the readers first when there is none;
  // then the error that reading them met, if any.
  char lead[3] = {};
  std::size_t leadfrom = 0, leadto = 0;
  long leaderror = 0;
  unsigned long long size = 0;     // the open input's size at the start, or since it grew; 0 when unknown
  FileStamp seen;                  // a plain regular file as the last call found it before reading
  bool completed = false;          // the last check reached the end of its input
  int readerr = 0;                 // why the last call answered SEQ_READ_ERROR (reader.h)
  std::string readwhy;             // the same in words
  std::unique_ptr<BlockReader> block;  // fast path only; reads up to the first part under way
  // Fast path: the parts under way, in file order, each with its thread
  // joinable; the Description and plan they check by, and the file as it
  // was before they read a byte.
  std::deque<std::unique_ptr<Part>> parts;
  Description partkeys;
  KeyPlan partplan;
  FileStamp partstamp;
  // Where the caller's reader stood when the check under way last tried a
  // split, if it has: a call tries again only past split.part more bytes,
  // so that a file of close faults is not cut anew, nor its disk asked
  // again, at every one of them.
  unsigned long long splitfrom = 0;
  bool splitonce = false;
  std::vector<std::unique_ptr<Part>> spare;  // parts done with, kept for the next split
  std::vector<Further> further;    // the progress of `parts`, for the record loop
  // Stopping: cancel() sets `cancelpending` and requests a stop of the call
  // under way (`callstop`, read by its record loop) and of the parts under
  // way (`partstop`, made afresh for each split); the call that answers
  // SEQ_CANCELLED takes the request back.  All three are guarded by
  // `cancelmu`, which cancel() shares with the calls.
  std::mutex cancelmu;
  bool cancelpending = false;
  std::stop_source callstop;
  std::stop_source partstop;
  std::stop_token cancel;          // callstop's, for the call under way
  ByteReader bytes;                // plain path
  std::string line;                // plain path: the record being split; grows to the longest
  char fields[SEQ_MAX_FIELDS][SEQ_FIELD_SIZE];
  KeySet keysets[2];
  KeySet* prevkey = &keysets[0];   // the comparison base
  KeySet* curkey = &keysets[1];    // the record being compared
  long long reccnt = 0;
  bool firstrec = true;            // the next record becomes the base
  Progress progress;
  Fault fault;                     // what the last call compared at its fault
  // The keys of the first and of the last record whose keys were cut since
  // the start, each while its flag is set.
  RecordKeys firstkeys, lastkeys;
  bool hasfirst = false, haslast = false;
  Surprises surprises;             // of the records read since the start
  input::RawRead read = input::readat;  // a plain regular file's raw read
  input::RawRead rawread;          // the read given to setread(); empty: each input's default
  // The readers' read of a source: its text, in order; the offset is of no use.
  const input::RawRead fromsource = [this](int, void* into, std::size_t n, unsigned long long) -> long {
    if (leadfrom < leadto && n > 0) {
      const std::size_t k = std::min(n, leadto - leadfrom);
      std::memcpy(into, lead + leadfrom, k);
      leadfrom += k;
      return static_cast<long>(k);
    }
    if (leaderror < 0) return std::exchange(leaderror, 0);
    return source->read(into, n);
  };

  void closeinput() {
    dropparts();
    source.reset();  // stops and joins its decoding thread, if it has one
    if (infile >= 0 && ownsfile) ::close(infile);
    infile = -1;
  }
  unsigned long long consumed() const {
    if (source) return source->rawconsumed();
    return path == Path::Fast ? block->consumed() : bytes.consumed();
  }
  // Stops every part under way, waits for their threads and forgets them:
  // the caller's reader then takes the whole of the rest.
  void dropparts() {
    partstop.request_stop();
    for (auto& p : parts) {
      p->thread.join();
      spare.push_back(std::move(p));
    }
    parts.clear();
    further.clear();
    if (block) block->setlimit(kNoLimit);
  }
  bool readagain();
  unsigned long long linestart(unsigned long long at);
  void splitrest(const Description& d, const KeyPlan& plan);
  bool takepart(const KeyPlan& plan, bool& first, LoopStop& stop);
  // Publishes how far the check has come; cheap enough for once per block.
  void publish() {
    progress.records.store(reccnt, std::memory_order_relaxed);
    progress.bytes.store(consumed(), std::memory_order_relaxed);
  }
  // Where a start finds its input: a path, or a descriptor of the caller's.
  struct Input {
    const char* path;
    int fd;
  };
  SeqResult run(Input in, int mode, const Description& d);
  // The answer to a cancel(), taken back so that the next call runs.
  SeqResult cancelled(long long records) {
    const std::lock_guard lock(cancelmu);
    cancelpending = false;
    callstop = {};
    return {SEQ_CANCELLED, records, 0};
  }
  SeqResult check(Input in, int mode, const Description& d, const KeyPlan& plan);
  bool open(Input in);
  // True when the plain file holds text (textafter()) from byte `from` on.
  bool textfrom(unsigned long long from) {
    char look[64 * 1024];
    long got;
    while ((got = read(infile, look, sizeof look, from)) > 0) {
      if (textafter(look, static_cast<std::size_t>(got))) return true;
      from += static_cast<unsigned long long>(got);
    }
    return false;
  }
  bool fastrecords(const KeyPlan& plan, bool& header, long long stopat, LoopStop& stop);
  LoopStop plainrecords(const KeyPlan& plan, bool header);
  void notekeys(int code, int nkeys, long long cutafter, bool first, const KeySet& base, const KeySet& rec);
  void keepfault(int code, const KeyPlan& plan, const KeySet& base, const KeySet& rec, const FieldSet& shortrec);
};

Checker::Checker(Path path, std::size_t block, Simd simd, Split split)
    : st_(std::make_unique<State>(path, block, simd, std::move(split))) {}

Checker::~Checker() = default;

void Checker::cancel() {
  const std::lock_guard lock(st_->cancelmu);
  st_->cancelpending = true;
  st_->callstop.request_stop();
  st_->partstop.request_stop();
}

void Checker::reset() {
  st_->closeinput();
  st_->format = input::Kind::Regular;
  st_->completed = false;
  st_->readerr = 0;
  st_->readwhy.clear();
  st_->reccnt = 0;
  st_->firstrec = true;
  st_->progress.records = 0;
  st_->progress.bytes = 0;
  st_->progress.size = 0;
  st_->fault.clear();
  st_->surprises = {};
  st_->hasfirst = st_->haslast = false;
}

void Checker::setread(input::RawRead read) {
  st_->dropparts();  // their threads read through the function being replaced
  st_->rawread = read;
  if (st_->source) st_->source->setread(read);
  st_->read = read ? std::move(read) : input::RawRead(input::readat);
}

std::string Checker::readerror() const { return st_->readwhy; }

input::Kind Checker::format() const { return st_->format; }

const Progress& Checker::progress() const { return st_->progress; }

const Fault& Checker::fault() const { return st_->fault; }

const Surprises& Checker::surprises() const { return st_->surprises; }

const RecordKeys* Checker::firstkeys() const { return st_->hasfirst ? &st_->firstkeys : nullptr; }

const RecordKeys* Checker::lastkeys() const { return st_->haslast ? &st_->lastkeys : nullptr; }

SeqResult Checker::run(const char* path, int mode, const Description& d) { return st_->run({path, -1}, mode, d); }

SeqResult Checker::run(int fd, int mode, const Description& d) { return st_->run({nullptr, fd}, mode, d); }

SeqResult Checker::State::run(Input in, int mode, const Description& d) {
  fault.clear();
  KeyPlan plan;
  if ((mode != SEQ_START && mode != SEQ_CONTINUE) || !makeplan(d, plan))
    return {SEQ_BAD_KEYS, 0, 0};
  readerr = 0;
  readwhy.clear();
  {
    const std::lock_guard lock(cancelmu);
    cancel = callstop.get_token();
  }
  // Answered at once when asked before the call began.
  if (cancel.stop_requested()) {
    closeinput();
    completed = false;
    return cancelled(mode == SEQ_START ? 0 : reccnt);
  }
  try {
    const SeqResult r = check(in, mode, d, plan);
    return r.code == kLoopPaused ? cancelled(r.records) : r;
  } catch (...) {
    // The loops' state is not written back on the way out: the check ends.
    closeinput();
    completed = false;
    haslast = false;  // the records after those read are unknown
    throw;
  }
}

// Opens the input of a start and attaches both readers to it: a plain
// regular file at offsets through `read`, anything else through its source.
// False when there is nothing to open.
bool Checker::State::open(Input in) {
  ownsfile = in.path != nullptr;
  infile = ownsfile ? openregular(in.path) : in.fd;
  if (infile < 0) return false;
  const unsigned long long atstart = filesize(infile);  // before any byte is read
  // Decoded in the readers' own reads: timed over the whole check, a
  // decoding thread was slower for gzip and zstd alike (bench/compare), its
  // blocks being copied once more and changing cores.
  std::unique_ptr<input::Source> src = input::open(infile, rawread, {.thread = false});
  format = src->kind();
  // A byte-order mark at the start is passed over: the readers of a file
  // start past it, a source's hand on what follows it.
  char head[3];
  std::size_t got = 0;
  long last = 1;
  if (src->kind() == input::Kind::Regular) {
    while (got < sizeof head && (last = read(infile, head + got, sizeof head - got, got)) > 0)
      got += static_cast<std::size_t>(last);
    const unsigned long long from = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0 ? 3 : 0;
    size = atstart;
    if (path == Path::Fast) block->attach(infile, read, size, from);
    else bytes.attach(infile, read, size, from);
    sequential(infile, 0, kNoLimit);
    progress.size.store(size, std::memory_order_relaxed);
    seen = stampof(infile);
  } else {
    source = std::move(src);
    while (got < sizeof head && (last = source->read(head + got, sizeof head - got)) > 0)
      got += static_cast<std::size_t>(last);
    const bool mark = got == sizeof head && std::memcmp(head, kOrderMark, 3) == 0;
    std::memcpy(lead, head, got);
    leadfrom = 0;
    leadto = mark ? 0 : got;
    leaderror = last < 0 ? last : 0;
    size = 0;  // no split, no shrink test: the source reads it once
    if (path == Path::Fast) block->attach(infile, fromsource, 0);
    else bytes.attach(infile, fromsource, 0);
    progress.size.store(source->rawsize(), std::memory_order_relaxed);
  }
  return true;
}

SeqResult Checker::State::check(Input in, int mode, const Description& d, const KeyPlan& plan) {
  if (mode == SEQ_START) {
    closeinput();
    format = input::Kind::Regular;
    completed = false;
    std::memset(fields, 0, sizeof fields);
    surprises = {};
    hasfirst = haslast = false;
    splitonce = false;
    if (!open(in)) return {SEQ_OPEN_ERROR, 0, 0};
    reccnt = 0;
    publish();
  } else if (infile < 0) {
    // Nothing open: either the last check ran to its end, which a continue
    // confirms without reading, or there is nothing to continue at all.
    return completed ? SeqResult{SEQ_COMPLETED, reccnt, 0} : SeqResult{SEQ_OPEN_ERROR, 0, 0};
  }
  firstrec = true;  // every call takes a new base
  bool header = d.header && reccnt == 0;  // the file's first line is still to come

  LoopStop stop{SEQ_COMPLETED, 0};
  if (mode == SEQ_CONTINUE && !readagain()) {
    stop = {SEQ_READ_ERROR, 0};
    readerr = kShorter;
    haslast = false;
  } else if (path == Path::Fast) {
    if (!parts.empty() && !(partkeys == d)) dropparts();  // their answers are for another check
    bool answered = false;
    // A record at a time until one has its keys cut, so that they are kept
    // as the first's; nothing is split before, so that no part reads it.
    while (!hasfirst && !answered) {
      assert(parts.empty());
      answered = fastrecords(plan, header, reccnt + 1, stop);
    }
    if (!answered && parts.empty()) splitrest(d, plan);
    while (!answered) {
      answered = fastrecords(plan, header, std::numeric_limits<long long>::max(), stop);
      if (!answered) answered = takepart(plan, firstrec, stop);
    }
    if (stop.code == SEQ_READ_ERROR) readerr = block->error();
  } else {
    const long long from = reccnt;
    stop = plainrecords(plan, header);
    notekeys(stop.code, plan.nkeys, from + (header ? 1 : 0), firstrec, *prevkey, *curkey);
    if (stop.code == SEQ_READ_ERROR) readerr = bytes.error();
  }
  // A file cut under the check, wherever its readers stood, was not read to
  // its end.
  if (stop.code == SEQ_COMPLETED && size > 0 && shrunk(infile, size)) {
    stop = {SEQ_READ_ERROR, 0};
    readerr = kShorter;
    haslast = false;
  }
  // Text after a 0x1A that ended the input was never read: the bytes read
  // with the 0x1A tell, and past them the rest of a file (not of a stream).
  bool marktext = false;
  const bool atmark = stop.code == SEQ_COMPLETED && (path == Path::Fast ? block->atmark() : bytes.atmark());
  if (atmark) {
    const std::string_view after = path == Path::Fast ? block->aftermark() : bytes.aftermark();
    marktext = textafter(after.data(), after.size());
    if (!marktext && !source) marktext = textfrom(consumed());
  }
  // Compressed text that ended at a 0x1A is still decoded to its end: data
  // cut short or corrupt is a read error wherever the text ended.
  if (stop.code == SEQ_COMPLETED && source && source->kind() != input::Kind::Stream)
    if (const int err = drain(*source, atmark ? &marktext : nullptr); err != 0) {
      stop = {SEQ_READ_ERROR, 0};
      readerr = err;
      haslast = false;
    }
  if (stop.code == SEQ_COMPLETED && marktext && surprises.endmark == 0) surprises.endmark = reccnt + 1;
  if (stop.code == SEQ_READ_ERROR)
    readwhy = source && !source->reason().empty() ? source->reason() : readreason(readerr);
  publish();  // before closing: a source's raw bytes are counted by the source
  if (stop.code == SEQ_COMPLETED || stop.code == SEQ_READ_ERROR || stop.code == kLoopPaused) {
    closeinput();
    completed = stop.code == SEQ_COMPLETED;
  }
  assert((stop.code == SEQ_READ_ERROR) == (readerr != 0));
  return {stop.code, reccnt, stop.position};
}

// A continue on a plain regular file that reported a size at the start:
// when the file has changed since the last call began (its stamp), what is
// held of it past the next record (the readers' blocks, the parts under
// way) is dropped, and the readers read on from that record in the bytes
// the file holds now, to its new end when it grew.  False when the file is
// now shorter than it has been, or cannot be asked: it was cut, wherever
// the cut fell.  A file that reported no size (those under /proc) is read
// on as it is read, and judged on what was read.
bool Checker::State::readagain() {
  if (source || size == 0) return true;
  const FileStamp now = stampof(infile);
  if (now == seen) return true;
  seen = now;
  dropparts();
  if (!now.known || now.size < size) return false;
  size = now.size;
  progress.size.store(size, std::memory_order_relaxed);
  if (path == Path::Fast) block->attach(infile, read, size, linestart(block->offset()));
  else bytes.attach(infile, read, size, linestart(bytes.offset()));
  sequential(infile, 0, kNoLimit);
  return true;
}

// Where the next record starts in the file as it is now, for a reader
// that stopped at `at`: `at` when a line feed ends the record before it;
// when that record ended at the end of the file, which has since grown,
// past the line feed that now ends its line (the bytes up to it are that
// record's, read already); at the 0x1A that ended the input, if one does.
unsigned long long Checker::State::linestart(unsigned long long at) {
  if (at == 0) return 0;
  char buf[64 * 1024];
  if (read(infile, buf, 1, at - 1) != 1 || buf[0] == '\n') return at;
  if (buf[0] == 0x1A) return at - 1;
  for (;;) {
    const long got = read(infile, buf, sizeof buf, at);
    if (got <= 0) return at;  // the line runs to the end; a failure is met again by the reader
    for (long i = 0; i < got; ++i)
      if (buf[i] == '\n' || buf[i] == 0x1A) return at + static_cast<unsigned long long>(i) + (buf[i] == '\n');
    at += static_cast<unsigned long long>(got);
  }
}

// The fast path's record loop on the caller's reader, from the check's
// state, up to `stopat` records (`header`: the next record is the header
// line; false once it is read).  True when `stop` is then the call's
// answer (a pause of a cancel() among them, which the call answers as
// SEQ_CANCELLED); false when the loop paused at `stopat` or came to the
// start of the first part under way with no fault.
bool Checker::State::fastrecords(const KeyPlan& plan, bool& header, long long stopat, LoopStop& stop) {
  RecordLoop loop{*block, plan, prevkey, curkey, reccnt, firstrec, progress};
  loop.source = source.get();
  loop.shortfields = &fault.fields;
  loop.header = header;
  loop.further = further;
  loop.stopat = stopat;
  loop.cancel = cancel;
  const long long cutafter = reccnt + (header ? 1 : 0);
  stop = fast.check(loop);
  prevkey = loop.prev;
  curkey = loop.cur;
  reccnt = loop.records;
  firstrec = loop.first;
  header = loop.header;
  surprises.merge(loop.surprises, 0);  // numbered from the start already
  notekeys(stop.code, plan.nkeys, cutafter, firstrec, *prevkey, *curkey);
  if (stop.code == kLoopPaused) return cancel.stop_requested();  // a cancel() is the call's answer
  // The reader stops at the start of the first part under way.
  if (stop.code != SEQ_COMPLETED || !block->atlimit()) {
    keepfault(stop.code, plan, *prevkey, *curkey, fault.fields);
    return true;
  }
  return false;
}

// Keeps the keys of the last record cut by a run of records that has just
// stopped with `code`, `reccnt` records in, having cut none up to record
// `cutafter` (those of earlier runs, and a header line): at a fault the
// record at fault, `rec`; at a short record the one before it, the base,
// if this run cut it; at the end of the run or a pause the base, unless
// there is none (`first`).  A read error leaves no record known to be the
// last.  While no first record is kept, a run cuts at most one record: the
// one kept as the last is then the first too.
void Checker::State::notekeys(int code, int nkeys, long long cutafter, bool first, const KeySet& base,
                              const KeySet& rec) {
  switch (code) {
    case SEQ_ORDER:
    case SEQ_DUPLICATE:
      keepkeys(rec, nkeys, reccnt, lastkeys);
      haslast = true;
      break;
    case SEQ_SHORT:
      if (reccnt - 1 > cutafter) {
        keepkeys(base, nkeys, reccnt - 1, lastkeys);
        haslast = true;
      }
      break;
    case SEQ_READ_ERROR:
      haslast = false;
      break;
    default:  // the end of the run, or a pause
      if (!first) {
        keepkeys(base, nkeys, reccnt, lastkeys);
        haslast = true;
      }
      break;
  }
  if (!hasfirst && haslast) {
    firstkeys = lastkeys;
    hasfirst = true;
  }
}

// Cuts what is left of the file into parts, when it is big enough and not
// to be read as one stream, at the first line end from each near-equal cut
// on (within 64 KiB, or no cut there), and starts checking every part but
// the first, which the caller's reader reads up to the second.  Judged by
// the size at the start, so that a call that does not split asks the
// system nothing.
void Checker::State::splitrest(const Description& keys, const KeyPlan& plan) {
  assert(parts.empty());
  if (split.part == 0 || infile < 0 || source) return;
  const unsigned long long at = block->offset();
  if (size <= at || (size - at) / 2 < split.part) return;
  if (splitonce && at - splitfrom < split.part) return;
  const unsigned long long rest = size - at;
  const unsigned long long most =
      static_cast<unsigned long long>(std::min(split.most > 0 ? split.most : usablecpus(), Split::kMaxParts));
  const unsigned long long count = std::min(most, rest / split.part);
  if (count < 2) return;
  // Tried from here, whatever the disk answers: the next try only further on.
  splitfrom = at;
  splitonce = true;
  if (split.onestream && split.onestream(infile, at, size)) return;

  // Where the parts begin: none before what the caller's reader has read.
  const FileStamp stamp = stampof(infile);  // before the probes: a change after it is seen
  unsigned long long begins[Split::kMaxParts];
  std::size_t nbegins = 0;
  unsigned long long after = std::max<unsigned long long>(block->consumed(), at + 1);
  for (unsigned long long i = 1; i < count && nbegins < Split::kMaxParts; ++i) {
    const unsigned long long cut = std::max(at + rest / count * i, after);
    if (cut >= size) break;
    char probe[64 * 1024];
    long got = 0;
    try {
      got = read(infile, probe, sizeof probe, cut - 1);
    } catch (...) {
      break;  // one pass meets it when it reads there, if it does
    }
    if (got <= 0) break;
    const void* lf = std::memchr(probe, '\n', static_cast<std::size_t>(got));
    if (lf == nullptr) continue;
    const unsigned long long from = cut + static_cast<unsigned long long>(static_cast<const char*>(lf) - probe);
    if (from >= size) break;
    begins[nbegins++] = from;
    after = from + 1;
  }
  if (nbegins == 0) return;

  partkeys = keys;
  partplan = plan;
  partstamp = stamp;
  std::stop_token partcancel;
  {
    const std::lock_guard lock(cancelmu);
    partstop = {};
    if (cancelpending) partstop.request_stop();
    partcancel = partstop.get_token();
  }
  // The last part first, so that a thread that cannot be had leaves the
  // parts after it under way and the caller reading up to them.
  for (std::size_t i = nbegins; i-- > 0;) {
    if (spare.empty()) spare.push_back(std::make_unique<Part>(blocksize, simd));
    Part& p = *spare.back();
    p.from = begins[i];
    p.to = i + 1 < nbegins ? begins[i + 1] : kNoLimit;
    p.firstend = p.from;
    p.hasfirst = false;
    p.atbase = p.atrec = nullptr;
    p.failure = nullptr;
    p.progress.records.store(0, std::memory_order_relaxed);
    p.progress.bytes.store(p.from, std::memory_order_relaxed);
    p.progress.size.store(size, std::memory_order_relaxed);
    p.block->attach(infile, read, size, p.from, p.to);
    sequential(infile, p.from, p.to);
    try {
      p.thread = std::jthread([&p, this, partcancel] {
        try {
          p.run(fast, partplan, partcancel);
        } catch (...) {
          p.failure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;  // no thread to be had: the caller reads this part itself
    }
    parts.push_front(std::move(spare.back()));
    spare.pop_back();
  }
  if (parts.empty()) return;
  further.clear();
  for (const auto& p : parts) further.push_back({&p->progress, p->from});
  block->setlimit(parts.front()->from);
}

// The caller's reader has come to the start of the first part under way
// with no fault (`first` when this call has no base yet): waits for the
// part's thread, and takes its answer when it is the file's as it is now.
// True when `stop` is then the call's answer; false when the caller's loop
// reads on: through a part that ran to its end with no fault, its last
// record the base now, or, when the file has changed, with every part
// dropped, into the rest as the file is now.  What the part threw is thrown
// here, where one pass would have met it.
bool Checker::State::takepart(const KeyPlan& plan, bool& first, LoopStop& stop) {
  assert(!parts.empty() && parts.front()->from == block->offset());
  std::unique_ptr<Part> taken = std::move(parts.front());
  parts.pop_front();
  further.erase(further.begin());
  Part& p = *taken;
  p.thread.join();
  spare.push_back(std::move(taken));  // stays whole until the next split
  if (p.stop.code == kLoopPaused && !p.failure) {  // stopped by a cancel(): the call answers it
    stop = p.stop;
    return true;
  }
  if (!(stampof(infile) == partstamp)) {
    dropparts();
    return false;
  }
  if (p.hasfirst && !first) {
    // Its first record against our last, as one pass would have compared them.
    KeySet* prev = prevkey;
    KeySet* cur = &p.firstkeys;
    bool base = false;
    int position = 0;
    // Its first record's numbers are among its own surprises.
    tallycutequal(plan, *prev, *cur, reccnt + 1, surprises);
    if (const Step st = step(plan, plan.need, prev, cur, base, &position); st != Step::Next) {
      // Out of order or a duplicate: one pass goes on right after that record.
      tallynumbers(plan, p.firstkeys, reccnt + 1, surprises);
      keepfault(static_cast<int>(st), plan, *prevkey, p.firstkeys, fault.fields);
      ++reccnt;
      notekeys(static_cast<int>(st), plan.nkeys, reccnt - 1, false, *prevkey, p.firstkeys);
      block->attach(infile, read, size, p.firstend, p.to);
      stop = {static_cast<int>(st), position};
      return true;
    }
  }
  if (p.failure) std::rethrow_exception(p.failure);
  assert(p.stop.code != kLoopPaused);
  surprises.merge(p.surprises, reccnt);
  keepfault(p.stop.code, plan, *p.atbase, *p.atrec, p.shortfields);
  reccnt += p.records;
  notekeys(p.stop.code, plan.nkeys, reccnt - p.records, p.records == 0, *p.atbase, *p.atrec);
  std::swap(block, p.block);  // the part's reader goes on
  if (p.stop.code == SEQ_COMPLETED && block->atlimit()) {
    // Through to the next part with no fault: its last record is the base.
    if (p.records > 0) {
      *prevkey = *p.atbase;
      first = false;
    }
    return false;
  }
  stop = p.stop;
  return true;
}

// The plain path's record loop: the fast one's contract (fastpath.h), a
// byte at a time.
// `header`: the next record is the file's header line, only counted.
LoopStop Checker::State::plainrecords(const KeyPlan& plan, bool header) {
  for (;;) {
    const Read r = bytes.next(line);
    if (r != Read::Record) return {r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR, 0};
    if (cancel.stop_requested()) return {kLoopPaused, 0};  // the record just read is not counted
    ++reccnt;
    if ((reccnt & 0xFFF) == 0) publish();
    if (header) {
      header = false;
      continue;
    }
    const bool zero = zeroended(line.data(), line.size(), plan);
    const int n = cutkeysplain(line.data(), fields, plan, *curkey);
    if (n >= plan.need) {
      if (zero) curkey->flags |= kZeroEnded;
      looksurprises(plan, *prevkey, *curkey, firstrec, reccnt, surprises);
      if (!hasfirst) {
        keepkeys(*curkey, plan.nkeys, reccnt, firstkeys);
        hasfirst = true;
      }
    }
    int position = 0;
    if (const Step s = step(plan, n, prevkey, curkey, firstrec, &position); s != Step::Next) {
      if (s == Step::Short) {
        fault.fields.count = n;
        for (int i = 0; i < n; ++i) {
          fault.fields.len[i] = static_cast<unsigned char>(std::strlen(fields[i]));
          std::memcpy(fault.fields.text[i], fields[i], fault.fields.len[i] + 1u);
        }
      }
      keepfault(static_cast<int>(s), plan, *prevkey, *curkey, fault.fields);
      return {static_cast<int>(s), position};
    }
  }
}

// Keeps in `fault` what the answer `code` compared: after SEQ_ORDER and
// SEQ_DUPLICATE every key of `base` and `rec`, after SEQ_SHORT the fields
// `shortrec`; after any other answer it stays empty.
void Checker::State::keepfault(int code, const KeyPlan& plan, const KeySet& base, const KeySet& rec,
                               const FieldSet& shortrec) {
  const int nfields = shortrec.count;  // before the clear: `shortrec` may be fault.fields
  fault.clear();
  if (code == SEQ_ORDER || code == SEQ_DUPLICATE) {
    fault.code = code;
    fault.nkeys = plan.nkeys;
    for (int k = 0; k < plan.nkeys; ++k) {
      fault.baselen[k] = base.len[k];
      fault.keylen[k] = rec.len[k];
      std::memcpy(fault.base[k], base.text[k], base.len[k] + 1u);
      std::memcpy(fault.keys[k], rec.text[k], rec.len[k] + 1u);
    }
  } else if (code == SEQ_SHORT) {
    fault.code = code;
    if (&shortrec != &fault.fields) fault.fields = shortrec;
    fault.fields.count = nfields;
  }
}

}  // namespace engine
