// A cancel of a check, asked from any thread: the stop of the call under
// way and of every part under way, kept until a call answers it, and a
// wake-up descriptor, readable while a cancel is pending, on which the
// reads of a stream wait beside the stream (input::readwaking), so that a
// cancel ends a read that waits on a stream that sends nothing.  Owned by
// a Checker; shared by reference with its parts.
#pragma once

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <sys/eventfd.h>
#include <unistd.h>

namespace engine {

class Cancel {
 public:
  // Makes the wake-up descriptor.  When the system has none to give, wake()
  // is -1 and a read waiting on a silent stream is waited for.
  Cancel() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Cancel() {
    if (wake_ >= 0) ::close(wake_);
  }
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;

  // Readable from a request() to the answered() that takes it back.
  int wake() const { return wake_; }

  // Asks the call under way (or the next, when none is) and every part
  // under way to stop, and wakes a read waiting on a stream.  Never waits
  // but for the lock.
  void request() {
    const std::lock_guard lock(mu_);
    pending_ = true;
    call_.request_stop();
    parts_.request_stop();
    if (wake_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t put = ::write(wake_, &one, sizeof one);  // only a full counter refuses: readable still
    }
  }
  // The stop of a call that begins: requested already when a cancel is
  // pending.
  std::stop_token forcall() {
    const std::lock_guard lock(mu_);
    return call_.get_token();
  }
  // The stop of the parts of a new split, which replace any before them:
  // requested already when a cancel is pending.
  std::stop_token forparts() {
    const std::lock_guard lock(mu_);
    parts_ = {};
    if (pending_) parts_.request_stop();
    return parts_.get_token();
  }
  // Stops the parts under way, which are being dropped.
  void stopparts() {
    const std::lock_guard lock(mu_);
    parts_.request_stop();
  }
  // A call has answered the cancel: the next one runs.
  void answered() {
    const std::lock_guard lock(mu_);
    pending_ = false;
    call_ = {};
    if (wake_ >= 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);  // the counter drained at once
    }
  }

 private:
  const int wake_;
  std::mutex mu_;
  bool pending_ = false;
  std::stop_source call_;
  std::stop_source parts_;
};

}  // namespace engine
