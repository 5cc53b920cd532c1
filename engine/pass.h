// Another way of reading, cutting and comparing a check's records than the
// fast path's, that a Checker may be given in its place.  The product checks
// by the fast path alone; the one other way is the plain reference that the
// tests and fuzz targets hold the fast path to (tests/support/plainpath.h),
// which gives the same answers a byte and a record at a time.
#pragma once

#include <stop_token>
#include <string_view>

#include "checkinput.h"
#include "comparison.h"
#include "fastpath.h"
#include "record.h"

namespace engine {

class Pass {
 public:
  virtual ~Pass() = default;
  // Starts reading the text of `in` at `from`, as CheckInput::attach does.
  virtual void attach(const CheckInput& in, unsigned long long from) = 0;
  // The record loop's contract (fastpath.h) on `cmp`'s state: reads, cuts
  // and compares records until one is short, out of order or a duplicate,
  // or the input ends, or reading fails (error() tells why), or `stop` is
  // requested (kLoopPaused, the record just read not counted).  `header`:
  // the next record is the file's header line, only counted.  Publishes
  // the progress now and then, the bytes read as `in` counts them.
  virtual LoopStop run(Comparison& cmp, const KeyPlan& plan, bool header, const CheckInput& in,
                       std::stop_token stop) = 0;
  // As BlockReader's.
  virtual unsigned long long offset() const = 0;
  virtual unsigned long long consumed() const = 0;
  virtual int error() const = 0;
  virtual bool atmark() const = 0;
  virtual std::string_view aftermark() const = 0;
};

}  // namespace engine
