// Decoding on several threads at once: a file cut into units that decode
// apart from each other (zstd frames, bzip2 blocks, gzip members, or
// chunks of one deflate stream), decoded by workers and handed out in
// order behind the Decoder interface, with the one-thread decoder to fall
// back on wherever anything is not as expected.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decoder.h"

namespace input {

// Reads raw bytes [offset, offset + n) of a regular file through `read`,
// a raw read at a time until all are in or the file ends.  Returns the
// bytes read (fewer than n only at the end of the file), or -errno.
long readfull(const RawRead& read, int fd, void* into, std::size_t n, unsigned long long offset);

// One unit of decoding work, made by a Planner on the consumer's thread,
// decoded by a worker, then finished on the consumer's thread in order.
class Job {
 public:
  virtual ~Job() = default;

  // On a worker thread, at the same time as other jobs: decodes the unit
  // into `text` (empty, but often with the memory of a text before it), reading its raw bytes through read(fd, ...).  Returns true,
  // or false with `why` set when the unit cannot be decoded here (corrupt,
  // cut short, larger than expected, a raw read failed): the pipeline then
  // hands the rest of the input to the one-thread decoder.  May throw
  // (std::bad_alloc): that is such a failure too.  `keep` is the worker's
  // own, kept from each job it decodes to the next (a decoding context made
  // once, not for each unit): null for its first.
  virtual bool decode(const RawRead& read, int fd, std::string& text, std::string& why,
                      std::shared_ptr<void>& keep) = 0;

  // On the consumer's thread, once every job before this one has been
  // finished, and only after decode() gave true: the work that depends on
  // the units before (a running checksum, a window handed on, the place
  // where the unit before ended).  May change `text`.  Returns true, or
  // false as decode() does.  By default there is nothing to do.
  virtual bool finish(std::string& text, std::string& why) {
    (void)text;
    (void)why;
    return true;
  }
};

// What a format supplies: its units, in order.
class Planner {
 public:
  virtual ~Planner() = default;

  enum class Next {
    Job,    // `job` is the next unit
    End,    // the data ends cleanly after the units given so far
    Alone,  // the rest is for the one-thread decoder: a unit too large, a
            // cut, bytes that are not the format, a raw read that failed
  };
  // On the consumer's thread: the next unit, or why there is none.  After
  // End or Alone it is not called again.  May throw (std::bad_alloc).
  virtual Next next(const RawRead& read, int fd, std::unique_ptr<Job>& job) = 0;
};

// Decodes an input on `threads` worker threads through a Planner's jobs,
// and hands their text out in order through decode().
//
// Outcomes, the same as the one-thread decoder's in every case:
//   - the text of every unit in order, and the clean end after the last
//     (Planner::Next::End after every job decoded and finished);
//   - wherever a job fails (decode() or finish() false, or a throw) or the
//     planner answers Alone: the one-thread decoder, made by `alone` over
//     the raw input from its first byte, decodes the input again from the
//     start; the text already handed out is decoded again and dropped, and
//     everything after it -- text, clean end, failure and its reason -- is
//     that decoder's.  So a corrupt, cut or odd file answers exactly as on
//     one thread, for the price of decoding its front twice.
//
// Threads: the workers are started by the constructor (none at all when
// the system gives none: then each job is decoded on the consumer's
// thread, when its turn comes) and stopped and joined by the destructor
// alone, which waits for the jobs under way (their raw reads are of a
// regular file, which never wait long).  Workers never wait for the
// consumer while decoding; they wait for a job while none is queued.
// decode() (the consumer's) waits for the next job in order while it is
// being decoded, and never otherwise.  Planner::next() and Job::finish()
// run on the consumer's thread; Job::decode() on a worker.  One thread
// calls decode(); setread() on raw() may come from any thread at any time.
//
// Memory: at most kAhead jobs per worker are queued, under way or decoded
// and not yet handed out, plus the one being handed out.
class Pipeline final : public Decoder {
 public:
  static constexpr std::size_t kAhead = 2;

  using Alone = std::function<std::unique_ptr<Decoder>(std::unique_ptr<RawInput>)>;

  // `in`: the raw input of a regular file (read at offsets); `plan`: the
  // format's units; `alone`: its one-thread decoder; `threads` >= 1.
  Pipeline(std::unique_ptr<RawInput> in, std::unique_ptr<Planner> plan, Alone alone, int threads);
  ~Pipeline() override;

  // True once the one-thread decoder has taken over (for tests).
  bool alone() const { return seq_ != nullptr; }

 private:
  struct Slot {
    std::unique_ptr<Job> job;
    std::string text;
    std::string why;
    bool started = false;  // a worker has taken it; under mu_
    bool done = false;     // decoded (or failed); under mu_
    bool ok = false;
  };

  long run(char* out, std::size_t cap, std::size_t& done) override;
  // Queues jobs from the planner until kAhead per worker are in flight.
  void plan();
  // Takes the next slot in order into cur_, finished; false when the
  // pipeline ends here (ended_ set) or the one-thread decoder takes over.
  bool take();
  // Hands the rest to the one-thread decoder.
  void fallback();
  // A worker's loop; the job of one slot; the workers stopped and joined.
  void work();
  void decodeslot(Slot& s, std::shared_ptr<void>& keep);
  void stopworkers();

  std::unique_ptr<Planner> plan_;
  const Alone alone_;
  std::size_t ahead_ = kAhead;  // jobs in flight at most
  bool planned_ = false;  // the planner has said End or Alone
  bool clean_ = false;    // ... and it said End

  // The consumer's: the slot being handed out, and how far.
  std::unique_ptr<Slot> cur_;
  std::size_t at_ = 0;
  std::vector<std::string> spare_;  // texts handed out, their memory kept for jobs to come
  unsigned long long given_ = 0;  // text handed out by the pipeline
  // The one-thread decoder once it has taken over, and the text of it
  // still to drop.
  std::unique_ptr<Decoder> seq_;
  unsigned long long drop_ = 0;
  std::unique_ptr<char[]> scratch_;
  std::shared_ptr<void> keep_;  // the consumer's, when it decodes jobs itself

  std::mutex mu_;
  std::condition_variable towork_, todone_;
  // Under mu_: the jobs in order (those not yet taken by the consumer),
  // and the stop.
  std::deque<std::unique_ptr<Slot>> slots_;
  bool stop_ = false;

  std::vector<std::thread> workers_;  // last: started once every member is ready
};

// The most text of one unit: a unit that would hold more is left to the
// one-thread decoder.
constexpr std::size_t kUnitMax = 32u << 20;

// The units of the formats whose units decode apart, planned over a
// regular file of `size` bytes read through `read`; null when the file
// has fewer than two (its one-thread decoder is then as fast).
//   zstd: its frames, found by walking the frames' and blocks' headers.
std::unique_ptr<Planner> zstdframes(const RawRead& read, int fd, unsigned long long size);

//   bzip2: its blocks, a region of `region` raw bytes to each job.
std::unique_ptr<Planner> bzip2blocks(const RawRead& read, int fd, unsigned long long size,
                                     std::size_t region = 256u << 10);

//   gzip: its members, a region of `region` raw bytes to each job, when
//   the first member ends within the first region and another follows.
std::unique_ptr<Planner> gzipmembers(const RawRead& read, int fd, unsigned long long size,
                                     std::size_t region = 1u << 20);

// How many threads decode a regular file in parallel: `asked` when > 0,
// else the processors this process may run on (its affinity).
int decodingthreads(int asked);

}  // namespace input
