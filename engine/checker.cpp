#include "checker.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stop_token>
#include <string>
#include <utility>

#include "cancel.h"
#include "checkinput.h"
#include "comparison.h"
#include "fastpath.h"
#include "parts.h"
#include "pass.h"
#include "reader.h"
#include "record.h"

namespace engine {

// One check as a pipeline of owned parts: the input, the parts of a split
// check under way, and the comparison state of the record loop, with the
// caller's reader between them (or a Pass in place of the fast path).
// Every buffer is allocated with the Checker, fixed sizes, but for the
// readers of the parts of a split check, allocated at the first split into
// that many.
struct Checker::State {
  State(std::size_t blocksize, Simd simd, Split split, std::unique_ptr<Pass> other)
      : pass(std::move(other)),
        fast(fastpath(simd)),
        input(cancel.wake(), split.most),
        block(pass ? nullptr : std::make_unique<BlockReader>(blocksize, simd)),
        parts(fast, simd, blocksize, pass ? Split{.part = 0} : std::move(split), cancel) {}
  ~State() { close(); }

  const std::unique_ptr<Pass> pass;  // reads in place of the fast path, when given
  const FastPath& fast;  // fast path: its code for the processor
  // Declared before the parts, whose threads read through them: the parts
  // go first.  The cancel comes before the input, whose stream reads wait
  // on its wake-up descriptor.
  Cancel cancel;
  CheckInput input;
  std::unique_ptr<BlockReader> block;  // fast path: the caller's reader, up to the first part under way
  // Fast path by the standard rules: the records of the caller's reader,
  // made by the first call that reads by them, forgotten by a start; it
  // goes with the reader when a part's takes its place.
  std::unique_ptr<StandardRecords> standard;
  Rules rules = Rules::Own;  // the rules of the last call that read
  Parts parts;
  Comparison cmp;
  bool completed = false;  // the last check reached the end of its input
  int readerr = 0;         // why the last call answered SEQ_READ_ERROR (reader.h)
  std::string readwhy;     // the same in words
  std::stop_token stop;    // the call under way's, from `cancel`
  long long line = 0;      // line(): where the record of the last answer starts

  SeqResult run(CheckInput::Where in, int mode, const Description& d);
  SeqResult check(CheckInput::Where in, int mode, const Description& d, const KeyPlan& plan);
  bool start(CheckInput::Where in);
  bool readagain();
  LoopStop fastpass(const Description& d, const KeyPlan& plan, bool header);
  bool fastrun(const KeyPlan& plan, bool& header, long long stopat, LoopStop& got);
  bool takepart(const KeyPlan& plan, LoopStop& got);
  LoopStop passrun(const KeyPlan& plan, bool header);
  LoopStop atend(LoopStop got);

  // Ends the input: the parts under way are stopped and joined first.
  void close() {
    dropparts();
    input.close();
  }
  // Stops every part under way, waits for their threads and forgets them:
  // the caller's reader then takes the whole of the rest.
  void dropparts() {
    parts.drop();
    if (block) block->setlimit(kNoLimit);
  }
  // Publishes how far the check has come; cheap enough for once per block.
  void publish() { cmp.publish(input.consumed(pass ? pass->consumed() : block->consumed())); }
  // The answer to a cancel(), taken back so that the next call runs.
  SeqResult cancelled(long long records) {
    cancel.answered();
    return {SEQ_CANCELLED, records, 0};
  }
};

Checker::Checker(std::size_t block, Simd simd, Split split) : Checker(block, simd, std::move(split), nullptr) {}

Checker::Checker(std::size_t block, Simd simd, Split split, std::unique_ptr<Pass> pass)
    : st_(std::make_unique<State>(block, simd, std::move(split), std::move(pass))) {}

Checker::~Checker() = default;

void Checker::cancel() { st_->cancel.request(); }

void Checker::reset() {
  st_->close();
  st_->input.forget();
  st_->completed = false;
  st_->readerr = 0;
  st_->readwhy.clear();
  st_->cmp.reset();
}

void Checker::sumwith(std::optional<SumRules> rules) { st_->input.sumwith(rules); }

std::optional<SumResult> Checker::takesum(const std::atomic<bool>* stop) {
  st_->close();
  return st_->input.endsum(stop);
}

void Checker::setread(input::RawRead read) {
  st_->dropparts();  // their threads read through the function being replaced
  st_->input.setread(std::move(read));
}

std::string Checker::readerror() const { return st_->readwhy; }

input::Kind Checker::format() const { return st_->input.kind(); }

const Progress& Checker::progress() const { return st_->cmp.progress(); }

const Fault& Checker::fault() const { return st_->cmp.fault(); }

const Surprises& Checker::surprises() const { return st_->cmp.surprises(); }

const RecordKeys* Checker::firstkeys() const { return st_->cmp.firstkeys(); }

const RecordKeys* Checker::lastkeys() const { return st_->cmp.lastkeys(); }

void Checker::keepwholekeys(bool whole) { st_->cmp.keepwholekeys(whole); }

long long Checker::line() const { return st_->line; }

SeqResult Checker::run(const char* path, int mode, const Description& d) { return answer(st_->run({path, -1}, mode, d)); }

SeqResult Checker::run(int fd, int mode, const Description& d) { return answer(st_->run({nullptr, fd}, mode, d)); }

SeqResult Checker::answer(SeqResult r) {
  // By the own rules every record is one line.
  if (r.code == SEQ_BAD_KEYS || r.code == SEQ_OPEN_ERROR) st_->line = 0;
  else st_->line = st_->rules == Rules::Standard ? st_->cmp.line() : r.records;
  return r;
}

SeqResult Checker::State::run(CheckInput::Where in, int mode, const Description& d) {
  cmp.fault().clear();
  KeyPlan plan;
  if ((mode != SEQ_START && mode != SEQ_CONTINUE) || !makeplan(d, plan)) return {SEQ_BAD_KEYS, 0, 0};
  rules = plan.rules;
  readerr = 0;
  readwhy.clear();
  stop = cancel.forcall();
  // Answered at once when asked before the call began.
  if (stop.stop_requested()) {
    close();
    completed = false;
    return cancelled(mode == SEQ_START ? 0 : cmp.records());
  }
  try {
    const SeqResult r = check(in, mode, d, plan);
    return r.code == kLoopPaused ? cancelled(r.records) : r;
  } catch (...) {
    // The loops' state is not written back on the way out: the check ends.
    close();
    completed = false;
    cmp.unknownlast();  // the records after those read are unknown
    throw;
  }
}

// The one pass of a call: the input opened by a start or read on by a
// continue, its records read, cut and compared up to an answer, on the
// fast path with the parts of a split check taken in turn, then what the
// end of the input asks, and the input closed when the check has ended.
SeqResult Checker::State::check(CheckInput::Where in, int mode, const Description& d, const KeyPlan& plan) {
  if (mode == SEQ_START) {
    if (!start(in)) return {SEQ_OPEN_ERROR, 0, 0};
  } else if (!input.isopen()) {
    // Nothing open: either the last check ran to its end, which a continue
    // confirms without reading, or there is nothing to continue at all.
    return completed ? SeqResult{SEQ_COMPLETED, cmp.records(), 0} : SeqResult{SEQ_OPEN_ERROR, 0, 0};
  }
  // Lines that end in a carriage return alone end records by the standard
  // rules, and are told of by the own rules, which read them as no line ends.
  // The parts under way read the text as it was read: they go first when
  // that changes.
  if (input.readschanges(plan.rules == Rules::Standard)) dropparts();
  input.readcrlines(plan.rules == Rules::Standard);
  if (plan.rules == Rules::Own && input.crlines()) cmp.crlines();
  cmp.newbase();  // every call takes a new base
  const bool header = d.header && cmp.records() == 0;  // the file's first line is still to come

  LoopStop got{SEQ_COMPLETED, 0};
  if (mode == SEQ_CONTINUE && !readagain()) {
    got = {SEQ_READ_ERROR, 0};
    readerr = kShorter;
    cmp.unknownlast();
  } else {
    got = pass ? passrun(plan, header) : fastpass(d, plan, header);
  }
  got = atend(got);
  if (got.code == SEQ_READ_ERROR && readerr == ECANCELED && stop.stop_requested()) {
    // A read of a stream that a cancel() woke (input::readwaking): the
    // call answers the cancel, not a read error.
    got = {kLoopPaused, 0};
    readerr = 0;
    readwhy.clear();
  }
  publish();  // before closing: a source's raw bytes are counted by the source
  if (got.code == SEQ_COMPLETED || got.code == SEQ_READ_ERROR || got.code == kLoopPaused || got.code == SEQ_OPEN_QUOTE) {
    close();
    completed = got.code == SEQ_COMPLETED;
  }
  assert((got.code == SEQ_READ_ERROR) == (readerr != 0));
  return {got.code, cmp.records(), got.position};
}

// A start: the check under way ended, the input opened and the caller's
// reader set on its text.  False when there is nothing to open.
bool Checker::State::start(CheckInput::Where in) {
  close();
  completed = false;
  cmp.clear();
  parts.begin();
  standard.reset();
  if (!input.open(in)) return false;
  if (pass) pass->attach(input, input.from());
  else input.attach(*block, input.from());
  cmp.start(input.shownsize(), input.kind() != input::Kind::Regular && input.kind() != input::Kind::Stream);
  publish();
  return true;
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
  const CheckInput::Change change = input.changed();
  if (change == CheckInput::Change::Same) return true;
  dropparts();
  if (change == CheckInput::Change::Cut) return false;
  cmp.setsize(input.size());
  if (pass) pass->attach(input, input.linestart(pass->offset()));
  else input.attach(*block, input.linestart(block->offset()));
  return true;
}

// The fast path: a record at a time until one has its keys cut, so that
// they are kept as the first's (nothing is split before, so that no part
// reads it); then the rest split when it is big enough, and read up to
// each part under way, whose answer is taken in turn.
LoopStop Checker::State::fastpass(const Description& d, const KeyPlan& plan, bool header) {
  if (!parts.empty() && !(parts.keys() == d)) dropparts();  // their answers are for another check
  if (plan.rules == Rules::Standard) {
    // Made at the first call by these rules, on the reader as it now is:
    // at a line start that is a record start, every line before it one
    // record when the check began by its own rules.
    if (!standard || &standard->reader() != block.get()) {
      standard = std::make_unique<StandardRecords>(*block, plan.delimiter);
      standard->restart(cmp.records() + 1);
    }
    if (standard->delimiter() != plan.delimiter || standard->escape() != plan.escape)
      standard->setreading(plan.delimiter, plan.escape);
  }
  block->keepcr(plan.rules == Rules::Standard);
  LoopStop got{SEQ_COMPLETED, 0};
  bool answered = false;
  while (!cmp.hasfirstkeys() && !answered) {
    assert(parts.empty());
    answered = fastrun(plan, header, cmp.records() + 1, got);
  }
  if (!answered && parts.empty()) parts.split(d, plan, input, *block);
  while (!answered) {
    answered = fastrun(plan, header, std::numeric_limits<long long>::max(), got);
    if (!answered) answered = takepart(plan, got);
  }
  if (got.code == SEQ_READ_ERROR) readerr = block->error();
  return got;
}

// The record loop on the caller's reader, up to `stopat` records.  True
// when `got` is then the call's answer (a pause of a cancel() among them,
// which the call answers as SEQ_CANCELLED); false when the loop paused at
// `stopat` or came to the start of the first part under way with no fault.
bool Checker::State::fastrun(const KeyPlan& plan, bool& header, long long stopat, LoopStop& got) {
  StandardRecords* records = plan.rules == Rules::Standard ? &*standard : nullptr;
  got = cmp.fast(fast, *block, records, plan, header, stopat, parts.further(), input.source(), stop);
  if (got.code == kLoopPaused) return stop.stop_requested();
  return got.code != SEQ_COMPLETED || !block->atlimit();
}

// The caller's reader has come to the start of the first part under way
// with no fault: waits for the part's thread, and takes its answer when it
// is the file's as it is now.  True when `got` is then the call's answer;
// false when the caller's reader reads on: through a part that ran to its
// end with no fault (the part's reader goes on in its place), or, when the
// file has changed, with every part dropped, into the rest as the file is now;
// or, when by the standard rules the part started inside a record, from
// that record's start, the parts after it made anew.
bool Checker::State::takepart(const KeyPlan& plan, LoopStop& got) {
  StandardRecords* const records = plan.rules == Rules::Standard ? standard.get() : nullptr;
  if (records != nullptr && records->pending()) {
    // By the standard rules the part started at a line start inside a
    // record (its quotes open): every part is dropped, and the caller's
    // reader reads that record again from its start, and on, with the rest
    // of the file split anew from there.
    const Description keys = parts.keys();
    dropparts();
    block->attach(input.fd(), input.rawread(), input.size(), records->recordfrom());
    records->restart(records->line());
    parts.split(keys, plan, input, *block);
    return false;
  }
  // The lines before the part, which counts its own from 1.
  const long long linesbefore = records != nullptr ? records->lines() : 0;
  Part* p = parts.take(input);
  if (p == nullptr) {
    block->setlimit(kNoLimit);
    return false;
  }
  if (p->stop.code == kLoopPaused && !p->failure) {  // stopped by a cancel(): the call answers it
    got = p->stop;
    return true;
  }
  bool rewind = false;
  const bool answered = cmp.join(plan, *p, linesbefore, got, rewind);
  // At a fault of its first record one pass goes on right after it, in the
  // part; else the part's reader goes on, with its records.
  if (rewind) {
    block->attach(input.fd(), input.rawread(), input.size(), p->firstend, p->to);
    if (records != nullptr) records->restart(linesbefore + p->firstlines + 1);
  } else {
    std::swap(block, p->block);
    if (records != nullptr) {
      std::swap(standard, p->standard);
      standard->shift(linesbefore);
    }
  }
  return answered;
}

LoopStop Checker::State::passrun(const KeyPlan& plan, bool header) {
  const LoopStop got = pass->run(cmp, plan, header, input, stop);
  if (got.code == SEQ_READ_ERROR) readerr = pass->error();
  return got;
}

// What the end of the input asks of a call that read to it: a file cut
// under the check, wherever its readers stood, was not read to its end;
// text after a 0x1A that ended the input is told (the bytes read with the
// 0x1A, and past them the rest of a file, not of a stream); compressed text
// that ended at a 0x1A is still decoded to its end, and data cut short or
// corrupt is a read error wherever the text ended.
LoopStop Checker::State::atend(LoopStop got) {
  // A text that ended inside quotes was read to its end too: a read error
  // behind it is the answer.
  const auto toend = [&got] { return got.code == SEQ_COMPLETED || got.code == SEQ_OPEN_QUOTE; };
  if (toend() && input.cut()) {
    got = {SEQ_READ_ERROR, 0};
    readerr = kShorter;
    cmp.unknownlast();
  }
  bool marktext = false;
  const bool atmark = toend() && (pass ? pass->atmark() : block->atmark());
  if (atmark)
    marktext = pass ? input.textafter(pass->aftermark(), pass->consumed())
                    : input.textafter(block->aftermark(), block->consumed());
  if (toend())
    if (const int err = input.drain(atmark ? &marktext : nullptr); err != 0) {
      got = {SEQ_READ_ERROR, 0};
      readerr = err;
      cmp.unknownlast();
    }
  if (toend() && marktext) cmp.endmark();
  if (got.code == SEQ_READ_ERROR) readwhy = input.reason(readerr);
  return got;
}

}  // namespace engine
