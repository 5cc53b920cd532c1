#include "checker.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "fastpath.h"
#include "reader.h"
#include "record.h"

namespace engine {

// The state of one check, with every buffer it uses, allocated once with
// the Checker: fixed sizes, but for the plain path's line, which grows to
// the longest line read.
struct Checker::State {
  State(Path p, std::size_t blocksize, Simd simd) : path(p), fast(fastpath(simd)), block(blocksize, simd) {
    line.reserve(4096);
  }

  const Path path;
  const FastPath& fast;            // fast path: its code for the processor
  int infile = -1;                 // open input, or -1
  bool completed = false;          // the last check reached the end of its input
  BlockReader block;               // fast path
  ByteReader bytes;                // plain path
  std::string line;                // plain path: the record being split; grows to the longest
  char fields[SEQ_MAX_FIELDS][SEQ_FIELD_SIZE];
  KeySet keysets[2];
  KeySet* prevkey = &keysets[0];   // the comparison base
  KeySet* curkey = &keysets[1];    // the record being compared
  long long reccnt = 0;
  bool firstrec = true;            // the next record becomes the base
  Progress progress;
  ReadFn read = readfile;

  void closeinput() {
    if (infile >= 0) ::close(infile);
    infile = -1;
  }
  unsigned long long consumed() const {
    return path == Path::Fast ? block.consumed() : bytes.consumed();
  }
  // Publishes how far the check has come; cheap enough for once per block.
  void publish() {
    progress.records.store(reccnt, std::memory_order_relaxed);
    progress.bytes.store(consumed(), std::memory_order_relaxed);
  }
  SeqResult run(const char* filename, int mode, int nkeys, const int keyptr[], const int attr[],
                const int order[]);
  LoopStop plainrecords(const KeyPlan& plan);
};

Checker::Checker(Path path, std::size_t block, Simd simd) : st_(std::make_unique<State>(path, block, simd)) {}

Checker::~Checker() { st_->closeinput(); }

void Checker::reset() {
  st_->closeinput();
  st_->completed = false;
  st_->reccnt = 0;
  st_->firstrec = true;
  st_->progress.records = 0;
  st_->progress.bytes = 0;
  st_->progress.size = 0;
}

void Checker::setread(ReadFn read) { st_->read = read ? std::move(read) : ReadFn(readfile); }

const Progress& Checker::progress() const { return st_->progress; }

SeqResult Checker::run(const char* path, int mode, int nkeys, const int keyptr[], const int attr[],
                       const int order[]) {
  return st_->run(path, mode, nkeys, keyptr, attr, order);
}

SeqResult Checker::State::run(const char* filename, int mode, int nkeys, const int keyptr[],
                              const int attr[], const int order[]) {
  KeyPlan plan;
  if ((mode != SEQ_START && mode != SEQ_CONTINUE) || !makeplan(nkeys, keyptr, attr, order, plan))
    return {SEQ_BAD_KEYS, 0, 0};

  if (mode == SEQ_START) {
    closeinput();
    completed = false;
    std::memset(fields, 0, sizeof fields);
    infile = openregular(filename);
    if (infile < 0) return {SEQ_OPEN_ERROR, 0, 0};
    block.attach(infile, read);
    bytes.attach(infile, read);
    reccnt = 0;
    progress.size.store(filesize(infile), std::memory_order_relaxed);
    publish();
  } else if (infile < 0) {
    // Nothing open: either the last check ran to its end, which a continue
    // confirms without reading, or there is nothing to continue at all.
    return completed ? SeqResult{SEQ_COMPLETED, reccnt, 0} : SeqResult{SEQ_OPEN_ERROR, 0, 0};
  }
  firstrec = true;  // every call takes a new base

  LoopStop stop;
  if (path == Path::Fast) {
    RecordLoop loop{block, plan, prevkey, curkey, reccnt, firstrec, progress};
    stop = fast.check(loop);
    prevkey = loop.prev;
    curkey = loop.cur;
    reccnt = loop.records;
    firstrec = loop.first;
  } else {
    stop = plainrecords(plan);
  }
  if (stop.code == SEQ_COMPLETED || stop.code == SEQ_READ_ERROR) {
    closeinput();
    completed = stop.code == SEQ_COMPLETED;
  }
  publish();
  return {stop.code, reccnt, stop.position};
}

// The plain path's record loop: the fast one's contract (fastpath.h), a
// byte at a time.
LoopStop Checker::State::plainrecords(const KeyPlan& plan) {
  for (;;) {
    const Read r = bytes.next(line);
    if (r != Read::Record) return {r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR, 0};
    const int n = cutkeysplain(line.data(), fields, plan, *curkey);
    ++reccnt;
    if ((reccnt & 0xFFF) == 0) publish();
    int position = 0;
    if (const Step s = step(plan, n, prevkey, curkey, firstrec, &position); s != Step::Next)
      return {s == Step::Short ? SEQ_SHORT : SEQ_ORDER, position};
  }
}

Checker& programchecker() {
  static Checker checker;
  return checker;
}

}  // namespace engine

int seqcheck(const char* path, int mode, int nkeys, const int keyptr[], const int attr[],
             const int order[], long long* records, int* position) {
  const SeqResult r = engine::programchecker().run(path, mode, nkeys, keyptr, attr, order);
  if (records != nullptr) *records = r.records;
  if (position != nullptr) *position = r.position;
  return r.code;
}
