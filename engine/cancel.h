// A cancel of a check, asked from any thread: the stop of the call under
// way and of every part under way, kept until a call answers it.  Owned by
// a Checker; shared by reference with its parts.
#pragma once

#include <mutex>
#include <stop_token>

namespace engine {

class Cancel {
 public:
  // Asks the call under way (or the next, when none is) and every part
  // under way to stop.  Never waits but for the lock.
  void request() {
    const std::lock_guard lock(mu_);
    pending_ = true;
    call_.request_stop();
    parts_.request_stop();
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
  }

 private:
  std::mutex mu_;
  bool pending_ = false;
  std::stop_source call_;
  std::stop_source parts_;
};

}  // namespace engine
