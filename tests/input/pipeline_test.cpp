// Decoding on several threads: the pipeline hands its jobs' text out in
// order whatever order they finish in, and hands over to the one-thread
// decoder at the first job that fails; a file written by each format's own
// tools reads the same, byte for byte, end and failure alike, on several
// threads as on one.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

  bool decode(const input::RawRead&, int, std::string& text, std::string& why, std::shared_ptr<void>&) override {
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

// Bytes made by a shell command from the text written to the file `in`.
std::string made(const std::string& text, const std::string& command) {
  const std::string in = writefile("text.csv", text), out = tempdir() + "/made";
  if (std::system(("cd '" + tempdir() + "' && " + command + " > '" + out + "'").c_str()) != 0) std::abort();
  std::FILE* f = std::fopen(out.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

std::string lines(int n, unsigned seed) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += "K" + std::to_string(1000000 + i) + "," + std::to_string(seed % 100000) + "," +
            std::to_string(seed >> 9) + (seed % 7 == 0 ? std::string(seed % 300, 'z') : "") + "\n";
  }
  return text;
}

// What a decoder gave: its text and how it ended.
struct Decoded {
  std::string text;
  long end;
  std::string reason;
  bool operator==(const Decoded&) const = default;
};

Decoded drain(input::Decoder& d) {
  Decoded got{{}, 0, {}};
  std::vector<char> buf(6151);
  long n;
  while ((n = d.decode(buf.data(), buf.size())) > 0) got.text.append(buf.data(), static_cast<std::size_t>(n));
  got.end = n;
  if (n < 0) got.reason = d.reason();
  return got;
}

// A file written by the format's tools, and the damage done to it.
struct FileCase {
  const char* name;
  input::Kind kind;
  std::string (*bytes)();
  // Decoded by the workers to its clean end; or by the one-thread decoder,
  // after the workers give up, to its clean end or to a failure.
  enum How { Workers, AloneEnds, AloneFails } how;
};

std::string cut(std::string s) { return s.substr(0, s.size() * 2 / 3); }
std::string flip(std::string s) {
  s[s.size() * 3 / 5] = static_cast<char>(s[s.size() * 3 / 5] ^ 0x21);
  return s;
}
const std::string& text() {
  static const std::string t = lines(60000, 5);
  return t;
}
std::string pzstd() { return made(text(), "pzstd -q -p 2 -1 -c text.csv"); }
std::string zstdframes() {
  return made(text().substr(0, 700000), "zstd -q -c text.csv") + made("", "zstd -q -c text.csv") +
         made(text().substr(700000), "zstd -q -c -19 text.csv");
}
std::string bzip2() { return made(text(), "bzip2 -1 -c text.csv"); }
std::string bzip2streams() {
  return made(text().substr(0, 500000), "bzip2 -1 -c text.csv") + made("", "bzip2 -1 -c text.csv") +
         made(text().substr(500000), "bzip2 -1 -c text.csv");
}

std::string xz() { return made(text(), "xz -T0 -1 --block-size=100KiB -c text.csv"); }
std::string xzstreams() {
  return made(text().substr(0, 500000), "xz -T0 -1 --block-size=50KiB -c text.csv") + made("", "xz -c text.csv") +
         std::string(8, '\0') + made(text().substr(500000), "xz -T2 -1 --block-size=80KiB -c text.csv");
}

// Members of gzip -c, pieces of the text of 2000 and 50000 bytes in turn,
// an empty one among them; as BGZF writes them, with the extra field that
// gives each member's size, and the empty member that ends a BGZF file.
std::string members(bool bgzf) {
  std::string out;
  const std::string& t = text();
  std::size_t at = 0;
  for (int i = 0; at < t.size() || i < 2; ++i) {
    const std::size_t n = i == 1 ? 0 : i % 2 == 0 ? 2000 : 50000;
    std::string m = made(t.substr(at, n), i % 3 == 0 ? "gzip -n -c text.csv" : "gzip -c text.csv");
    at += std::min(n, t.size() - std::min(at, t.size()));
    if (bgzf) {
      m[3] = static_cast<char>(m[3] | 4);
      const std::size_t size = m.size() + 8 - 1;
      m.insert(10, std::string{6, 0, 'B', 'C', 2, 0, static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)});
    }
    out += m;
  }
  return out;
}
std::string gzipmembers() { return members(false); }
std::string bgzf() { return members(true); }

const FileCase kFileCases[] = {
    {"PzstdFrames", input::Kind::Zstd, pzstd, FileCase::Workers},
    {"ZstdFramesOneAfterAnotherWithAnEmptyOne", input::Kind::Zstd, zstdframes, FileCase::Workers},
    {"ZstdCut", input::Kind::Zstd, [] { return cut(zstdframes()); }, FileCase::AloneFails},
    {"ZstdFlipped", input::Kind::Zstd, [] { return flip(pzstd()); }, FileCase::AloneFails},
    {"ZstdWithTextAfter", input::Kind::Zstd, [] { return pzstd() + "a,b\n"; }, FileCase::AloneFails},
    {"ZstdWithAFrameCutBeforeTheLast", input::Kind::Zstd, [] { return cut(zstdframes()) + made("x\n", "zstd -q -c text.csv"); }, FileCase::AloneFails},
    {"Bzip2Blocks", input::Kind::Bzip2, bzip2, FileCase::Workers},
    {"Bzip2StreamsWithAnEmptyOne", input::Kind::Bzip2, bzip2streams, FileCase::Workers},
    {"Bzip2Cut", input::Kind::Bzip2, [] { return cut(bzip2()); }, FileCase::AloneFails},
    {"Bzip2Flipped", input::Kind::Bzip2, [] { return flip(bzip2()); }, FileCase::AloneFails},
    {"Bzip2WithTextAfter", input::Kind::Bzip2, [] { return bzip2() + "a,b\n"; }, FileCase::AloneFails},
    {"Bzip2WithZerosAfter", input::Kind::Bzip2, [] { return bzip2() + std::string(100, '\0'); }, FileCase::AloneFails},
    {"Bzip2CutByOneByte", input::Kind::Bzip2, [] { const std::string b = bzip2(); return b.substr(0, b.size() - 1); }, FileCase::AloneFails},
    {"GzipMembersWithNamesAndAnEmptyOne", input::Kind::Gzip, gzipmembers, FileCase::Workers},
    {"Bgzf", input::Kind::Gzip, bgzf, FileCase::Workers},
    {"GzipMembersCut", input::Kind::Gzip, [] { return cut(gzipmembers()); }, FileCase::AloneFails},
    {"GzipMembersFlipped", input::Kind::Gzip, [] { return flip(bgzf()); }, FileCase::AloneFails},
    {"GzipMembersWithTextAfter", input::Kind::Gzip, [] { return bgzf() + "a,b\n"; }, FileCase::AloneFails},
    {"GzipMembersWithZerosAfter", input::Kind::Gzip, [] { return gzipmembers() + std::string(100, '\0'); },
     FileCase::AloneEnds},
    {"XzBlocks", input::Kind::Xz, xz, FileCase::Workers},
    {"XzStreamsWithPaddingAndAnEmptyOne", input::Kind::Xz, xzstreams, FileCase::Workers},
    {"XzCut", input::Kind::Xz, [] { return cut(xz()); }, FileCase::AloneFails},
    {"XzFlipped", input::Kind::Xz, [] { return flip(xz()); }, FileCase::AloneFails},
    {"XzWithTextAfter", input::Kind::Xz, [] { return xz() + "a,b\n"; }, FileCase::AloneFails},
};

class FileTest : public testing::TestWithParam<FileCase> {};

// On several threads with small units, byte for byte the one-thread answer.
TEST_P(FileTest, DecodesAsOnOneThread) {
  const FileCase& c = GetParam();
  const std::string bytes = c.bytes();
  const std::string path = writefile("packed", bytes);
  const int fd = ::open(path.c_str(), O_RDONLY);
  const auto raw = [fd] { return std::make_unique<input::RawInput>(fd, input::readat, input::readat, ""); };
  const input::Pipeline::Alone alone = c.kind == input::Kind::Zstd    ? input::zstddecoder
                                       : c.kind == input::Kind::Bzip2 ? input::bzip2decoder
                                       : c.kind == input::Kind::Gzip  ? input::gzipdecoder
                                                                      : [](std::unique_ptr<input::RawInput> in) {
                                                                          return input::xzdecoder(std::move(in));
                                                                        };
  const Decoded want = drain(*alone(raw()));
  if (c.how == FileCase::AloneFails) {
    EXPECT_LT(want.end, 0);
  } else {
    EXPECT_EQ(want.end, 0) << want.reason;
  }
  for (const int threads : {1, 3}) {
    if (c.kind == input::Kind::Xz) {  // liblzma's own threads
      const Decoded got = drain(*input::xzdecoder(raw(), threads));
      EXPECT_TRUE(got == want) << threads << " threads: " << got.text.size() << " bytes, " << got.reason
                               << "; one thread: " << want.text.size() << " bytes, " << want.reason;
      continue;
    }
    std::unique_ptr<input::Planner> plan = c.kind == input::Kind::Zstd
                                               ? input::zstdframes(input::readat, fd, bytes.size())
                                           : c.kind == input::Kind::Gzip
                                               ? input::gzipmembers(input::readat, fd, bytes.size(), 4096)
                                               : input::bzip2blocks(input::readat, fd, bytes.size(), 4096);
    ASSERT_TRUE(plan) << "several units";
    input::Pipeline p(raw(), std::move(plan), alone, threads);
    const Decoded got = drain(p);
    EXPECT_TRUE(got == want) << threads << " threads: " << got.text.size() << " bytes, " << got.end << " "
                             << got.reason << "; one thread: " << want.text.size() << " bytes, " << want.end << " "
                             << want.reason;
    EXPECT_EQ(p.alone(), c.how != FileCase::Workers) << threads << " threads";
  }
  ::close(fd);
}

// One zstd frame, or one gzip member, is left to the one-thread decoder
// (one member to be parallel needs a decoder of its own).
TEST(Pipeline, OneUnitStaysOnOneThread) {
  for (const bool zstd : {true, false}) {
    const std::string bytes = made(text(), zstd ? "zstd -q -c text.csv" : "gzip -c text.csv");
    const int fd = ::open(writefile("packed", bytes).c_str(), O_RDONLY);
    EXPECT_FALSE(zstd ? input::zstdframes(input::readat, fd, bytes.size())
                      : input::gzipmembers(input::readat, fd, bytes.size(), 4096))
        << (zstd ? "zstd" : "gzip");
    ::close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(Pipeline, FileTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& row) { return std::string(row.param.name); });

}  // namespace
