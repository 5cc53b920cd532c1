// A check split into two halves, the second on a thread of its own, gives
// the answers of one pass: every call of a whole check against the plain
// path, with the texts of each fault and the surprises so far, with the thing to find placed at every record, so that it stands
// before, at and after the line where the halves meet (each call splits
// what is left near its middle), and the first line padded to move that
// line about.
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "keytables.h"
#include "reader.h"
#include "seqcheck.h"
#include "tempfiles.h"
#include "told.h"

namespace {

using engine::Path;
using testing_support::CHAR1;
using testing_support::describe;

constexpr int kRecords = 12;

// What record `at` of an ordered file of "key,number" lines becomes.
struct Change {
  const char* name;
  std::string (*record)(int i);  // the record put at `at`, line feed included
};

std::string key(int i) { return "k" + std::string(1, static_cast<char>('a' + i)); }
std::string ordered(int i) { return key(i) + "," + std::to_string(100 + i) + "\n"; }

const Change kChanges[] = {
    {"nothing", ordered},
    {"a_key_that_falls", [](int) { return std::string("ka,100\n"); }},
    {"an_equal_first_key_and_a_falling_second",
     [](int i) { return key(i > 0 ? i - 1 : 0) + ",1\n"; }},
    {"a_record_too_short", [](int i) { return key(i) + "\n"; }},
    {"an_empty_line", [](int) { return std::string("\n"); }},
    {"an_end_of_file_mark", [](int) { return std::string("\x1A") + "zz,1\n"; }},
    {"a_falling_key_and_an_end_of_file_mark", [](int) { return std::string("ka,100\n\x1A") + "zz,1\n"; }},
    {"a_zero_byte", [](int i) { return key(i) + std::string("\0,0\n", 4); }},
    {"carriage_returns", [](int i) { return key(i) + "\r,\r" + std::to_string(100 + i) + "\r\n"; }},
    {"no_line_feed_at_the_end", [](int i) { return i == kRecords - 1 ? key(i) + ",9" : ordered(i); }},
    {"a_duplicate_of_the_record_before", [](int i) { return ordered(i > 0 ? i - 1 : 0); }},
    {"no_number_under_the_numeric_key", [](int i) { return key(i) + ",n/a\n"; }},
    {"two_records_whose_first_keys_are_equal_only_as_cut",
     [](int i) { return key(i) + std::string(110, 'x') + "a,1\n" + key(i) + std::string(110, 'x') + "b,0\n"; }},
    {"a_short_record_with_a_quoted_field", [](int i) { return "\"" + key(i) + ", q\"\r\n"; }},
};

// Each call's answer, with the fault's texts and the surprises it tells.
std::vector<std::string> wholecheck(engine::Checker& checker, const std::string& file, const engine::Description& t) {
  std::vector<std::string> out;
  SeqResult r = checker.run(file.c_str(), SEQ_START, t);
  out.push_back(testing_support::told(checker, r));
  while ((r.code == SEQ_SHORT || r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE) && out.size() < 3 * kRecords) {
    r = checker.run(file.c_str(), SEQ_CONTINUE, t);
    out.push_back(testing_support::told(checker, r));
  }
  out.push_back(testing_support::told(checker, checker.run(file.c_str(), SEQ_CONTINUE, t)));
  return out;
}

TEST(Halves, AnswerAsOnePassWhereverTheFaultStands) {
  const engine::Description keys[] = {describe({CHAR1}), describe({CHAR1, {2, true, false}}),
                                      describe({CHAR1, {2, true, false}}, {.header = true, .unique = true})};
  // Split at every call, with reads of the default size and of 3 bytes.
  engine::Checker plain(Path::Plain), halves(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 1),
      tiny(Path::Fast, 3, engine::Simd::Avx2, 1);
  for (const Change& change : kChanges) {
    for (int at = 0; at < kRecords; ++at) {
      for (int pad : {0, 1, 2, 3, 5, 8, 13, 21}) {
        std::string bytes = std::string(static_cast<std::size_t>(pad), ' ');
        for (int i = 0; i < kRecords; ++i) bytes += i == at ? change.record(i) : ordered(i);
        const std::string file = testing_support::writefile("halves", bytes);
        for (const engine::Description& t : keys) {
          const std::vector<std::string> want = wholecheck(plain, file, t);
          EXPECT_EQ(wholecheck(halves, file, t), want)
              << change.name << " at record " << at + 1 << ", first line padded by " << pad << ", " << t.nkeys << " keys";
          EXPECT_EQ(wholecheck(tiny, file, t), want)
              << change.name << " at record " << at + 1 << ", first line padded by " << pad << ", " << t.nkeys
              << " keys, 3-byte reads";
        }
      }
    }
  }
}

// Faults in both halves: the first half's come first, each continue goes
// on from the last, and the second half's answer waits for them.
TEST(Halves, KeepTheSecondHalfsAnswerWhileTheFirstStopsAgain) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes += std::to_string(10000 + i) + (i % 500 == 7 ? "\n0\n" : "\n");
  const std::string file = testing_support::writefile("halves-many", bytes);
  const engine::Description t = describe({CHAR1});
  engine::Checker plain(Path::Plain), halves(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 1);
  const std::vector<std::string> want = wholecheck(plain, file, t);
  ASSERT_EQ(want.size(), 10u);
  EXPECT_EQ(wholecheck(halves, file, t), want);
}

// A new start, a reset and a Checker's end each stop a second half under
// way; the next check is not disturbed by it.
TEST(Halves, AreStoppedByAStartAResetAndTheEnd) {
  std::string bytes = "b\na\n";
  for (int i = 0; i < 200000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  const std::string file = testing_support::writefile("halves-stop", bytes);
  const engine::Description t = describe({CHAR1});
  engine::Checker halves(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 1);
  EXPECT_EQ(halves.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  EXPECT_EQ(halves.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  halves.reset();
  EXPECT_EQ(halves.run(file.c_str(), SEQ_CONTINUE, t), (SeqResult{SEQ_OPEN_ERROR, 0, 0}));
  EXPECT_EQ(halves.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  EXPECT_EQ(halves.run(file.c_str(), SEQ_CONTINUE, t),
            (SeqResult{SEQ_COMPLETED, 200002, 0}));
  EXPECT_EQ(halves.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
}  // and destroyed with its second half under way

// What happens to the file while the check waits after its first fault,
// with the second half read ahead on its own thread by then.
struct Between {
  const char* name;
  void (*change)(const std::string& path, const std::string& bytes);
};

void rewrite(const std::string& path, std::size_t at, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

const Between kBetween[] = {
    {"nothing", [](const std::string&, const std::string&) {}},
    {"a_record_out_of_order_appended",
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size(), "0\n"); }},
    {"a_record_in_the_second_half_rewritten_in_place",
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size() / 4 * 3 / 8 * 8, "0000000\n"); }},
    {"a_record_in_the_first_half_rewritten_in_place",
     [](const std::string& path, const std::string&) { rewrite(path, 8 * 40000, "0000000\n"); }},
    {"cut_in_the_second_half",
     [](const std::string& path, const std::string& bytes) {
       ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 4 * 3)), 0);
     }},
    {"cut_in_the_first_half",
     [](const std::string& path, const std::string& bytes) {
       ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 16 * 7)), 0);
     }},
    {"replaced_by_a_rename",  // the open file stays as it was
     [](const std::string& path, const std::string&) {
       const std::string other = testing_support::writefile("between-other", "z\na\n");
       ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
     }},
};

// The start stops at record 2; the change comes; then continues to the end.
// The reference is the same fast reader in one pass, which has read its
// first block before the change, as the second half may have read all of
// its own: changes land past that block.
std::vector<SeqResult> changedcheck(engine::Checker& checker, const std::string& bytes, const Between& b) {
  const std::string file = testing_support::writefile("between", bytes);
  const engine::Description t = describe({CHAR1});
  std::vector<SeqResult> out{checker.run(file.c_str(), SEQ_START, t)};
  // Time for the second half to reach its answer, and for the change to
  // come at a later tick of the file system's clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  b.change(file, bytes);
  while ((out.back().code == SEQ_SHORT || out.back().code == SEQ_ORDER) && out.size() < 10)
    out.push_back(checker.run(file.c_str(), SEQ_CONTINUE, t));
  return out;
}

TEST(Halves, AnswerFromTheFileAsItIsWhateverChangesBetweenCalls) {
  std::string bytes = "9999998\n1000000\n";
  for (int i = 1; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";  // 8 bytes a record
  for (const Between& b : kBetween) {
    engine::Checker onepass(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 0),
        halves(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 1);
    EXPECT_EQ(changedcheck(halves, bytes, b), changedcheck(onepass, bytes, b)) << b.name;
  }
}

// A read function that throws once reading reaches byte `at`.
struct Thrown {};
std::function<long(int, void*, std::size_t, unsigned long long)> throwsat(unsigned long long at) {
  return [at](int fd, void* into, std::size_t n, unsigned long long offset) -> long {
    if (offset + n > at) throw Thrown{};
    return input::readat(fd, into, n, offset);
  };
}

// Each call's answer, or -1 for an exception.
std::vector<long long> throwingcheck(engine::Checker& checker, const std::string& file, unsigned long long at) {
  const engine::Description t = describe({CHAR1});
  checker.setread(throwsat(at));
  std::vector<long long> out;
  for (int mode = SEQ_START; out.size() < 6; mode = SEQ_CONTINUE) {
    try {
      const SeqResult r = checker.run(file.c_str(), mode, t);
      out.push_back(r.code * 10000000LL + r.records);
      if (r.code != SEQ_SHORT && r.code != SEQ_ORDER) break;
    } catch (const Thrown&) {
      out.push_back(-1);
    }
  }
  return out;
}

// An exception in the second half reaches the call whose one pass meets it,
// and the check ends there, as for one from the first half.
TEST(Halves, PassOnWhatTheReadingThrowsToTheCallThatGetsThere) {
  std::string bytes = "b\na\n";
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  const std::string file = testing_support::writefile("halves-throw", bytes);
  for (unsigned long long at : {100ull, 300000ull, 600000ull, 790000ull}) {
    engine::Checker onepass(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 0),
        halves(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, 1);
    EXPECT_EQ(throwingcheck(halves, file, at), throwingcheck(onepass, file, at)) << "throwing at byte " << at;
  }
}

}  // namespace
