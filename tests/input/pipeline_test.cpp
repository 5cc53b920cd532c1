// Decoding on several threads: the pipeline hands its jobs' text out in
// order whatever order they finish in, and hands over to the one-thread
// decoder at the first job that fails; a file written by each format's own
// tools reads the same, byte for byte, end and failure alike, on several
// threads as on one.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline.h"
#include "source.h"
#include "tempfiles.h"

namespace {

using testing_support::tempdir;
using testing_support::writefile;

// A job whose text is its number's, decoded after a pause that makes later
// jobs finish first; it fails when told to, in decode() or in finish().
struct NumberJob final : input::Job {
  int n;
  bool faildecode, failfinish;
  int* finished;  // the consumer's count of jobs finished, to check the order

  bool decode(const input::RawRead&, int, std::string& text, std::string& why) override {
    std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 13 * 100));
    if (faildecode) {
      why = "told to";
      return false;
    }
    text = "job " + std::to_string(n) + "\n";
    return true;
  }
  bool finish(std::string&, std::string& why) override {
    EXPECT_EQ(*finished, n) << "finished in order";
    ++*finished;
    why = "told to";
    return !failfinish;
  }
};

struct NumberPlanner final : input::Planner {
  int jobs, bad;  // the job that fails (-1: none)
  bool inFinish, endsClean;
  std::atomic<int>* inflight;
  int made = 0, finished = 0;
  NumberPlanner(int j, int b, bool f, bool e) : jobs(j), bad(b), inFinish(f), endsClean(e) {}

  Next next(const input::RawRead&, int, std::unique_ptr<input::Job>& job) override {
    if (made == jobs) return endsClean ? Next::End : Next::Alone;
    auto j = std::make_unique<NumberJob>();
    j->n = made;
    j->faildecode = made == bad && !inFinish;
    j->failfinish = made == bad && inFinish;
    j->finished = &finished;
    ++made;
    job = std::move(j);
    return Next::Job;
  }
};

// The one-thread decoder the pipeline falls back on: the same text, then
// a failure of its own after `upto` jobs (-1: a clean end).
class NumberDecoder final : public input::Decoder {
 public:
  NumberDecoder(std::unique_ptr<input::RawInput> in, int jobs, int upto) : Decoder(std::move(in)) {
    for (int i = 0; i < jobs && i != upto; ++i) text_ += "job " + std::to_string(i) + "\n";
    fails_ = upto >= 0;
  }

 private:
  long run(char* out, std::size_t cap, std::size_t& done) override {
    while (done < cap && at_ < text_.size()) out[done++] = text_[at_++];
    if (done < cap) {
      if (fails_) return badmsg("the one-thread decoder's own failure");
      ended_ = true;
    }
    return 0;
  }
  std::string text_;
  std::size_t at_ = 0;
  bool fails_;
};

struct PipelineCase {
  const char* name;
  int jobs, bad;
  bool inFinish, endsClean;
  int alonefails;  // where the one-thread decoder fails, -1 for nowhere
};

const PipelineCase kPipelineCases[] = {
    {"ManyJobsComeOutInOrder", 200, -1, false, true, -1},
    {"NoJobsAtAllIsAnEmptyText", 0, -1, false, true, -1},
    {"AJobThatFailsHandsOverToTheOneThreadDecoder", 200, 150, false, true, 150},
    {"AFinishThatFailsHandsOverToo", 200, 3, true, true, 3},
    {"APlannerThatGivesUpHandsOverAfterItsJobs", 50, -1, false, false, -1},
    {"TheFirstJobFailingLeavesAllToTheOneThreadDecoder", 50, 0, false, true, 0},
};

class PipelineTest : public testing::TestWithParam<PipelineCase> {};

TEST_P(PipelineTest, GivesTheOneThreadDecodersAnswer) {
  const PipelineCase& c = GetParam();
  const int fd = ::open(writefile("raw", "").c_str(), O_RDONLY);
  for (const int threads : {1, 2, 5}) {
    auto raw = std::make_unique<input::RawInput>(fd, input::readat, input::readat, "");
    const int jobs = c.jobs, fails = c.alonefails;
    input::Pipeline p(std::move(raw), std::make_unique<NumberPlanner>(c.jobs, c.bad, c.inFinish, c.endsClean),
                      [jobs, fails](std::unique_ptr<input::RawInput> in) {
                        return std::make_unique<NumberDecoder>(std::move(in), jobs, fails);
                      },
                      threads);
    std::string text;
    char buf[1000];
    long n;
    while ((n = p.decode(buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    std::string want;
    for (int i = 0; i < c.jobs && i != c.alonefails; ++i) want += "job " + std::to_string(i) + "\n";
    EXPECT_EQ(text, want) << threads << " threads";
    EXPECT_EQ(n, c.alonefails >= 0 ? -EBADMSG : 0) << threads << " threads";
    if (n < 0) {
      EXPECT_EQ(p.reason(), "the one-thread decoder's own failure");
    }
    EXPECT_EQ(p.alone(), c.bad >= 0 || !c.endsClean);
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, PipelineTest, testing::ValuesIn(kPipelineCases),
                         [](const testing::TestParamInfo<PipelineCase>& row) { return std::string(row.param.name); });

// A pipeline dropped before its text is all read stops and joins its
// workers with jobs queued and under way.
TEST(Pipeline, DroppedHalfWayStopsItsWorkers) {
  const int fd = ::open(writefile("raw", "").c_str(), O_RDONLY);
  auto raw = std::make_unique<input::RawInput>(fd, input::readat, input::readat, "");
  input::Pipeline p(std::move(raw), std::make_unique<NumberPlanner>(1000, -1, false, true),
                    [](std::unique_ptr<input::RawInput> in) { return std::make_unique<NumberDecoder>(std::move(in), 0, -1); }, 3);
  char buf[10];
  EXPECT_GT(p.decode(buf, sizeof buf), 0);
  ::close(fd);
}

}  // namespace
