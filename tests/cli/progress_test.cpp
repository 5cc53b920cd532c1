// The progress line: its text, and when it is drawn and cleared, on a
// clock the test sets.
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "compressed.h"
#include "progress.h"
#include "tempfiles.h"

namespace {

using cli::ProgressLine;
using namespace std::chrono_literals;

// Checks the progress line's text as a function of byte counts, records and seconds, then its
// drawing, as the exact bytes written to a temporary file while the test moves a clock variable by
// hand. A checker that has already finished supplies the progress, so the test never has to sleep.
// The last test covers the flag that marks progress as compressed.
struct TextCase {
  const char* name;
  unsigned long long bytes, size;
  bool compressed;
  long long records;
  double seconds;
  const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
class Texts : public testing::TestWithParam<TextCase> {};

TEST_P(Texts, SayHowFarAndHowLong) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ProgressLine::text("big.csv", c.bytes, c.size, c.compressed, c.records, c.seconds), c.text);
}

// 1 GiB in 8 s is 128 MiB/s, so the remaining 3 GiB take 24 s; in hours_left, 7200 MiB remain at 1
// MiB/s, which gives 2:00:00. A size of 0 means unknown and drops the total and the time left; 0
// seconds drop the rate and the time left.
INSTANTIATE_TEST_SUITE_P(
    Line, Texts,
    testing::Values(
        TextCase{"a_file_of_known_size_with_time_left", 1 << 30, 4ull << 30, false, 12345678, 8,
                 "big.csv: 1.0 GiB of 4.0 GiB, 12345678 records, 128.0 MiB/s, 0:24 left"},
        TextCase{"compressed_bytes_say_so", 3 << 20, 6 << 20, true, 1, 1,
                 "big.csv: 3.0 MiB of 6.0 MiB compressed, 1 record, 3.0 MiB/s, 0:01 left"},
        TextCase{"a_stream_has_no_size_and_no_time_left", 512, 0, false, 2, 2, "big.csv: 512 B, 2 records, 256 B/s"},
        TextCase{"hours_left", 1 << 20, (1ull << 20) * 7201, false, 0, 1,
                 "big.csv: 1.0 MiB of 7.0 GiB, 0 records, 1.0 MiB/s, 2:00:00 left"},
        TextCase{"nothing_read_yet_has_no_rate", 0, 100, false, 0, 0, "big.csv: 0 B of 100 B, 0 records"}),
    [](const auto& row) { return std::string(row.param.name); });

// What has been written to `f` since its start.
std::string written(std::FILE* f) {
  std::fflush(f);
  // The stream stands at its end after the writes, so its position is the byte count; it must be
  // taken before the rewind.
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

TEST(Line, DrawnAfterASecondClearedAroundPrintingAndAtTheEnd) {
  const std::string file = testing_support::writefile("progress.csv", "a\nb\n");
  engine::Checker checker;
  ASSERT_EQ(checker.run(file.c_str(), SEQ_START, engine::Description().key(0)).code, SEQ_COMPLETED);

  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  std::chrono::steady_clock::time_point now{};
  {
    // The clock captures now by reference, so each += below moves the line's time. The enclosing
    // block destroys the line before err is closed.
    ProgressLine line(err, 30, [&] { return now; });
    line.begin(checker, "data.csv");
    now += 500ms;
    line.tick();
    EXPECT_EQ(written(err), "") << "nothing in the first second";
    now += 1500ms;
    line.tick();
    // This is 20 columns; adding ", 2 records" would make 31, past the 29 allowed.
    const std::string drawn = "\rdata.csv: 4 B of 4 B\033[K";  // cut to 29 columns, after a whole part
    EXPECT_EQ(written(err), drawn);
    { const auto held = line.hold(); }
    EXPECT_EQ(written(err), drawn + "\r\033[K") << "cleared before anything is printed";
    // The hold ended with its block, so this tick draws again although the clock has not moved.
    line.tick();
    line.end(checker);
    line.tick();
    EXPECT_EQ(written(err), drawn + "\r\033[K" + drawn + "\r\033[K") << "drawn again, then cleared with no check";
    line.begin(checker, "data.csv");
    line.tick();
  }
  EXPECT_TRUE(written(err).ends_with(std::string("\033[K\r\033[K"))) << "cleared when it goes";
  std::fclose(err);
}

TEST(Line, TellsCompressedBytesFromTheChecksProgress) {
  const std::string file = testing_support::writefile("progress.csv.gz", testing_support::compressed(input::Kind::Gzip, "a\n"));
  engine::Checker checker;
  ASSERT_EQ(checker.run(file.c_str(), SEQ_START, engine::Description().key(0)).code, SEQ_COMPLETED);
  EXPECT_TRUE(checker.progress().compressed.load());
  // The flag outlasts the run that set it; reset() is what clears it.
  checker.reset();
  EXPECT_FALSE(checker.progress().compressed.load());
}

}  // namespace
