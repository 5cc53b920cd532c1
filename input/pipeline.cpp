/*
 * Moves decoded text from worker threads to one consumer in file order. On the consumer's thread,
 * run() copies from the current slot and calls take() when it is used up; take() tops up the queue
 * through plan(), waits for the front slot and finishes it. Workers pick unstarted slots from the
 * same deque, with mu_ guarding the deque and the started and done flags but not the decoding
 * itself. Any failure leads to fallback(), after which run() reads from the sequential decoder
 * alone.
 */
#include "pipeline.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <sched.h>
#include <system_error>

namespace input {

namespace {

// The most threads that decode one file: as many as a check has parts at most.
constexpr int kMaxThreads = 64;

}  // namespace

// An error part way through returns the negative code at once, so bytes already read into the
// buffer are not reported.
long readfull(const RawRead& read, int fd, void* into, std::size_t n, unsigned long long offset) {
  std::size_t have = 0;
  while (have < n) {
    const long got = read(fd, static_cast<char*>(into) + have, n - have, offset + have);
    if (got < 0) return got;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<long>(have);
}

// An explicit request of 100 gives 64; zero or less uses the affinity mask, and a failed affinity
// call gives one thread.
int decodingthreads(int asked) {
  if (asked > 0) return std::min(asked, kMaxThreads);
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, kMaxThreads);
}

Pipeline::Pipeline(std::unique_ptr<RawInput> in, std::unique_ptr<Planner> plan, Alone alone, int threads)
    : Decoder(std::move(in)), plan_(std::move(plan)), alone_(std::move(alone)) {
  assert(threads >= 1);
  for (int i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers, or none: the consumer decodes each job itself
    }
  }
  // With 8 workers this allows 16 queued slots; with no workers it still allows 2, so plan() can
  // make progress.
  ahead_ = kAhead * std::max<std::size_t>(workers_.size(), 1);
}

Pipeline::~Pipeline() { stopworkers(); }

void Pipeline::stopworkers() {
  {
    // Setting the flag under the mutex keeps a worker from testing it, missing the notify and then
    // sleeping forever, which would hang join().
    const std::lock_guard lock(mu_);
    stop_ = true;
  }
  towork_.notify_all();
  for (std::thread& t : workers_) t.join();
  // Emptying the vector makes a second call harmless, as when the destructor runs after
  // fallback().
  workers_.clear();
}

void Pipeline::decodeslot(Slot& s, std::shared_ptr<void>& keep) {
  try {
    s.ok = s.job->decode(in_->following(), in_->fd(), s.text, s.why, keep);
  } catch (const std::exception& e) {
    s.ok = false;
    s.why = e.what();
  } catch (...) {
    s.ok = false;
  }
  // Partial text of a failed job is dropped along with its memory.
  if (!s.ok) s.text = std::string();
}

void Pipeline::work() {
  std::shared_ptr<void> keep;
  std::unique_lock lock(mu_);
  for (;;) {
    Slot* s = nullptr;
    towork_.wait(lock, [&] {
      if (stop_) return true;
      // The scan runs from the front, so the oldest waiting job, the one the consumer needs
      // soonest, starts first.
      for (const std::unique_ptr<Slot>& p : slots_)
        if (!p->started) {
          s = p.get();
          return true;
        }
      return false;
    });
    if (stop_) return;
    s->started = true;
    lock.unlock();
    decodeslot(*s, keep);
    lock.lock();
    // Set under the lock after decoding, this publishes text, why and ok to the consumer, which
    // reads them only after seeing done.
    s->done = true;
    todone_.notify_one();
  }
}

void Pipeline::plan() {
  while (!planned_) {
    {
      const std::lock_guard lock(mu_);
      if (slots_.size() >= ahead_) return;
    }
    std::unique_ptr<Job> job;
    Planner::Next next;
    try {
      next = plan_->next(in_->following(), in_->fd(), job);
    } catch (...) {
      next = Planner::Next::Alone;
    }
    if (next != Planner::Next::Job) {
      planned_ = true;
      clean_ = next == Planner::Next::End;
      return;
    }
    auto slot = std::make_unique<Slot>();
    slot->job = std::move(job);
    if (!spare_.empty()) {
      slot->text = std::move(spare_.back());
      spare_.pop_back();
    }
    {
      const std::lock_guard lock(mu_);
      slots_.push_back(std::move(slot));
    }
    // One wake per job is enough: a busy worker tests the queue again before it sleeps.
    towork_.notify_one();
  }
}

bool Pipeline::take() {
  if (cur_) {
    // Its text's memory goes to a job to come: pages written once already
    // cost no page faults, and a text as long as the one before needs no
    // growing.
    cur_->text.clear();
    spare_.push_back(std::move(cur_->text));
    cur_.reset();
  }
  at_ = 0;
  plan();
  std::unique_ptr<Slot> s;
  {
    std::unique_lock lock(mu_);
    if (!slots_.empty()) {
      // Only the front slot counts; later ones may finish earlier but stay queued to keep the
      // order.
      if (!workers_.empty()) todone_.wait(lock, [this] { return slots_.front()->done; });
      s = std::move(slots_.front());
      slots_.pop_front();
    }
  }
  if (!s) {
    if (clean_) {
      ended_ = true;
    } else {
      fallback();
    }
    return false;
  }
  if (workers_.empty()) decodeslot(*s, keep_);
  bool ok = s->ok;
  if (ok) {
    try {
      ok = s->job->finish(s->text, s->why);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    fallback();
    return false;
  }
  cur_ = std::move(s);
  plan();  // a place is free again: keep the workers busy while this one is handed out
  return true;
}

void Pipeline::fallback() {
  cur_.reset();
  // Workers hold plain pointers into slots_, so they must be joined before the deque is cleared.
  stopworkers();
  slots_.clear();
  spare_.clear();
  seq_ = alone_(in_->fromstart());
  // If 5000 bytes were already handed out, the first 5000 from the new decoder are discarded.
  drop_ = given_;
}

long Pipeline::run(char* out, std::size_t cap, std::size_t& done) {
  while (done < cap) {
    if (seq_) {
      while (drop_ > 0) {
        if (!scratch_) scratch_ = std::make_unique<char[]>(kChunk);
        const long got = seq_->decode(scratch_.get(), static_cast<std::size_t>(std::min<unsigned long long>(drop_, kChunk)));
        if (got == 0) return badmsg("the file changed while it was decoded");
        if (got < 0) {
          reason_ = seq_->reason();
          return got;
        }
        drop_ -= static_cast<unsigned long long>(got);
      }
      const long got = seq_->decode(out + done, cap - done);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        continue;
      }
      if (got == 0) {
        ended_ = true;
        return 0;
      }
      reason_ = seq_->reason();
      return got;
    }
    if (cur_ && at_ < cur_->text.size()) {
      const std::size_t n = std::min(cap - done, cur_->text.size() - at_);
      std::memcpy(out + done, cur_->text.data() + at_, n);
      at_ += n;
      done += n;
      given_ += n;
      continue;
    }
    // A false result without ended_ means fallback() has set seq_, so the loop goes round again
    // and reads from it.
    if (!take() && ended_) return 0;
  }
  return 0;
}

}  // namespace input
