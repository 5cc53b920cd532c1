#include "checker.h"

#include <cassert>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "reader.h"
#include "record.h"

namespace engine {

// The state of one check, with every buffer it uses: fixed sizes, allocated
// once with the Checker.
struct Checker::State {
  State(Path p, std::size_t blocksize) : path(p), block(blocksize) { line.reserve(4096); }

  const Path path;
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
  Read cutparts(const char* rec, std::size_t len, const KeyPlan& plan, int* n);
};

Checker::Checker(Path path, std::size_t block) : st_(std::make_unique<State>(path, block)) {}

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

  for (;;) {
    int n = 0;
    Read r;
    if (path == Path::Fast) {
      const char* rec = nullptr;
      std::size_t len = 0;
      r = block.next(&rec, &len);
      if (r == Read::Record) n = cutkeys(rec, len, plan, *curkey);
      else if (r == Read::Part) r = cutparts(rec, len, plan, &n);
    } else {
      r = bytes.next(line);
      if (r == Read::Record) n = cutkeysplain(line.data(), fields, plan, *curkey);
    }
    if (r != Read::Record) {
      closeinput();
      completed = r == Read::End;
      publish();
      return {r == Read::End ? SEQ_COMPLETED : SEQ_READ_ERROR, reccnt, 0};
    }
    ++reccnt;
    if ((reccnt & 0xFFF) == 0) publish();

    if (n < plan.need) {
      firstrec = true;
      publish();
      return {SEQ_SHORT, reccnt, n};
    }
    if (firstrec) {
      std::swap(prevkey, curkey);
      firstrec = false;
      continue;
    }
    if (plan.nkeys > 0) {
      // Key by key while equal; the count is tested first, so that the last
      // key's answer takes no branch until it is known to be a fault.
      int k = 0;
      Verdict v = comparekey(plan, 0, *prevkey, *curkey);
      while (k + 1 < plan.nkeys && v == Verdict::Equal) v = comparekey(plan, ++k, *prevkey, *curkey);
      if (v == Verdict::OutOfOrder) {
        firstrec = true;
        publish();
        return {SEQ_ORDER, reccnt, k + 1};
      }
    }
    std::swap(prevkey, curkey);  // this record is the next base
  }
}

// A record longer than the fast reader keeps at once, from its first part
// `rec` to its last: its keys cut part by part, into *n as cutkeys() would
// answer.  Returns how the record ended: Record, or Error when reading failed.
Read Checker::State::cutparts(const char* rec, std::size_t len, const KeyPlan& plan, int* n) {
  PartCutter cut(plan, *curkey);
  Read r = Read::Part;
  while (r == Read::Part) {
    if (!cut.done()) cut.feed(rec, len);
    publish();  // once a block: a long line is no long silence
    r = block.next(&rec, &len);
  }
  assert(r != Read::End);  // the last part comes as a Record
  if (r == Read::Record) {
    cut.feed(rec, len);
    *n = cut.finish();
  }
  return r;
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
