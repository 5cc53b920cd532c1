// The parts of a split check: a big plain file cut at line ends into parts,
// each but the first read, cut and compared on a thread of its own while
// the check before it goes on, and their answers taken in file order.
// Owned by a Checker, which reads the first part itself; Parts starts,
// stops and joins every thread in one place.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "cancel.h"
#include "checkinput.h"
#include "description.h"
#include "fastpath.h"
#include "checkprogress.h"
#include "reader.h"
#include "record.h"
#include "cutpoints.h"

namespace engine {

// One part: the file's bytes from `from`, the start of a line, to `to`, the
// start of the next part (or the end of the file for the last).  Its first
// record only becomes its base: whether it is in order after the last
// record before the part is decided when the check gets there, from its
// keys kept in `firstkeys`.  Everything but `progress` is written by the
// thread and read only after it has been joined.
struct Part {
  Part(std::size_t blocksize, Simd simd) : block(std::make_unique<BlockReader>(blocksize, simd)) {}

  std::unique_ptr<BlockReader> block;
  // By the standard rules, its records (on `block`), read from `from` as a
  // record start: lines counted from 1 there.
  std::unique_ptr<StandardRecords> standard;
  KeySet keysets[2];
  KeySet firstkeys;                 // its first record's, when `hasfirst`
  bool firstodd = false;            // its first record's line holds an odd number of quotes (own rules)
  Progress progress;                // its own: records of the part, bytes as file offsets
  unsigned long long from = 0, to = kNoLimit;
  unsigned long long firstend = 0;  // where its second record starts, when `hasfirst`
  // Its answer, once the thread has ended: whether its first record became
  // its base (whole, not short), the loop's stop and the records of the
  // part up to it; or what reading threw.
  bool hasfirst = false;
  LoopStop stop{SEQ_COMPLETED, 0};
  long long records = 0;
  // By the standard rules, counted from the part's first line as 1: the
  // line on which its record counted last starts, and the line feeds of
  // its first record, when `hasfirst`.
  long long line = 0;
  long long firstlines = 0;
  // Its loop has no base where it stopped (none of its records became one,
  // or a fault took it): as the record loop's `first`.
  bool nobase = true;
  // Its loop's base and record where it stopped: at a fault, the base and
  // the record at fault (or the short record's fields); at the end of the
  // part, the base is its last record.  And its surprises, numbered from 1.
  const KeySet* atbase = nullptr;
  const KeySet* atrec = nullptr;
  FieldSet shortfields;
  Surprises surprises;
  std::exception_ptr failure;
  // Joinable exactly while the part is under way: started and neither taken
  // nor dropped; stopped through the Cancel's stop of the parts, not its own
  // stop source.  Declared last, so that it is joined before anything it uses goes.
  std::jthread thread;

  // The part's check, on its thread.
  void run(const FastPath& fast, const KeyPlan& plan, std::stop_token cancel);
};

class Parts {
 public:
  Parts(const FastPath& fast, Simd simd, std::size_t blocksize, Split split, Cancel& cancel)
      : fast_(fast), simd_(simd), blocksize_(blocksize), split_(std::move(split)), cancel_(cancel) {}
  ~Parts() { drop(); }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  // A start: the check under way has tried no split yet.
  void begin() { tried_ = false; }

  // Cuts what is left of the file past `block` (the caller's reader, which
  // then stops at the first part) into parts, as Checker's contract has it,
  // and starts a thread for each but the first, checking by `keys`; does
  // nothing when the input is no plain regular file, is too small, was
  // tried too close before, or is best read as one stream.  By the
  // standard rules a part starts where a record surely starts after the
  // line end (recordstart()), or at the line end, taken as outside quotes,
  // when none is found within the 64 KiB looked at: the Checker confirms
  // that when it gets there.  Judged by the
  // size at the start, so that a call that does not split asks the system
  // nothing.  A part whose thread cannot be had is left to the caller.
  void split(const Description& keys, const KeyPlan& plan, const CheckInput& in, BlockReader& block);

  bool empty() const { return parts_.empty(); }
  // The Description the parts under way check by.
  const Description& keys() const { return keys_; }
  // The progress of the parts under way, for the caller's record loop.
  std::span<const Further> further() const { return further_; }

  // Waits for the first part under way, which starts where the caller's
  // reader has stopped, and hands it over, done with: null when the file
  // has changed since the parts began (every part then dropped).  The part
  // stays whole until the next split.
  Part* take(const CheckInput& in);

  // Stops every part under way, waits for their threads and forgets them.
  void drop();

 private:
  const FastPath& fast_;
  const Simd simd_;
  const std::size_t blocksize_;
  const Split split_;
  Cancel& cancel_;
  // The parts under way, in file order, each with its thread joinable; the
  // Description and plan they check by, and the file as it was before they
  // read a byte.
  std::deque<std::unique_ptr<Part>> parts_;
  Description keys_;
  KeyPlan plan_;
  FileStamp stamp_;
  // Where the caller's reader stood when the check under way last tried a
  // split, if it has: a call tries again only past split.part more bytes,
  // so that a file of close faults is not cut anew, nor its disk asked
  // again, at every one of them.
  unsigned long long triedat_ = 0;
  bool tried_ = false;
  std::vector<std::unique_ptr<Part>> spare_;  // parts done with, kept for the next split
  std::vector<Further> further_;              // the progress of parts_
};

}  // namespace engine
