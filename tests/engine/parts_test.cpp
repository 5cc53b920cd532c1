// A check cut into parts, each but the first on a thread of its own, gives
// the answers of one pass: every call of a whole check against the plain
// path, with the texts of each fault and the surprises so far, with the
// thing to find placed at every record, so that it stands
// before, at and after each line where two parts meet (each call cuts what
// is left into near-equal parts), and the first line padded to move those
// lines about.  Then what decides whether a file is cut at all: the
// processors the process may use, and the disk it lies on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sched.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "disk.h"
#include "keytables.h"
#include "plainpath.h"
#include "reader.h"
#include "seqcheck.h"
#include "tempfiles.h"
#include "told.h"

namespace {

using testing_support::Path;
using testing_support::CHAR1;
using testing_support::describe;

constexpr int kRecords = 12;

// Every call with a line end past a cut is cut into `n` parts, on any disk.
engine::Split parts(int n) { return {.part = 1, .most = n, .onestream = {}}; }
// Never cut.
const engine::Split kOnePass{.part = 0};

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

// Each call's answer, with the line its record starts on, the fault's
// texts, the surprises it tells and the first and last records' keys.
std::vector<std::string> wholecheck(engine::Checker& checker, const std::string& file, const engine::Description& t) {
  std::vector<std::string> out;
  const auto tell = [&](const SeqResult& r) {
    out.push_back(testing_support::told(checker, r) + " line " + std::to_string(checker.line()) +
                  testing_support::edgetexts(checker));
  };
  SeqResult r = checker.run(file.c_str(), SEQ_START, t);
  tell(r);
  while ((r.code == SEQ_SHORT || r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE) && out.size() < 3 * kRecords) {
    r = checker.run(file.c_str(), SEQ_CONTINUE, t);
    tell(r);
  }
  r = checker.run(file.c_str(), SEQ_CONTINUE, t);
  tell(r);
  return out;
}

// Cut at every call into 2 to 8 parts, with reads of the default size and of 3 bytes.
struct Cutting {
  int parts;
  std::size_t block;
};
void PrintTo(const Cutting& c, std::ostream* os) { *os << c.parts << "_parts_reads_of_" << c.block; }
class Cuttings : public testing::TestWithParam<Cutting> {};

TEST_P(Cuttings, AnswerAsOnePassWhereverTheFaultStands) {
  const engine::Description keys[] = {describe({CHAR1}), describe({CHAR1, {2, true, false}}),
                                      describe({CHAR1, {2, true, false}}, {.header = true, .unique = true})};
  const Cutting c = GetParam();
  testing_support::Checker plain(Path::Plain), fast(Path::Fast, c.block, engine::Simd::Avx2, parts(c.parts));
  testing_support::MemFile memory;
  for (const Change& change : kChanges) {
    for (int at = 0; at < kRecords; ++at) {
      for (int pad : {0, 1, 2, 3, 5, 8, 13, 21}) {
        std::string bytes = std::string(static_cast<std::size_t>(pad), ' ');
        for (int i = 0; i < kRecords; ++i) bytes += i == at ? change.record(i) : ordered(i);
        const std::string& file = memory.set(bytes);
        for (const engine::Description& t : keys)
          EXPECT_EQ(wholecheck(fast, file, t), wholecheck(plain, file, t))
              << change.name << " at record " << at + 1 << ", first line padded by " << pad << ", " << t.nkeys
              << " keys";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, Cuttings,
                         testing::Values(Cutting{2, engine::Checker::kDefaultBlock}, Cutting{2, 3},
                                         Cutting{3, engine::Checker::kDefaultBlock}, Cutting{4, 3},
                                         Cutting{5, engine::Checker::kDefaultBlock},
                                         Cutting{8, engine::Checker::kDefaultBlock}));

// By the standard rules a cut may fall inside quotes: records whose quoted
// text holds line feeds (and quotes, doubled, or none for long stretches),
// put at each place of an ordered file, checked in parts as one pass checks them.
std::string quotedlines(int i, int lines) {
  std::string note = "\"";
  for (int l = 0; l < lines; ++l) note += "line " + std::to_string(l) + (l % 3 == 1 ? " \"\"q\"\"" : "") + "\n";
  return key(i) + "," + note + "\"," + std::to_string(100 + i) + "\n";
}
const Change kStandardChanges[] = {
    {"quoted_line_feeds", [](int i) { return quotedlines(i, 3); }},
    {"many_quoted_line_feeds", [](int i) { return quotedlines(i, 40); }},
    {"a_falling_key_after_quoted_line_feeds", [](int i) { return quotedlines(i, 5) + "ka,1\n"; }},
    {"a_quote_left_open_to_the_end", [](int i) { return key(i) + ",\"open\n" + std::string(200, 'x') + "\n"; }},
    {"a_quote_inside_unquoted_text", [](int i) { return key(i) + "\"x\n" + key(i) + ",\"a\nb\"\r\n"; }},
    {"a_short_record_over_lines", [](int i) { return "\"" + key(i) + "\n,\"\n"; }},
    {"a_number_and_more_over_lines", [](int i) { return key(i) + ",\"1\nkg\"\n"; }},
    {"blank_lines_around_a_record", [](int i) { return "\n\r\n" + ordered(i) + "\n"; }},
    {"blank_lines_and_a_falling_key", [](int) { return std::string("\n\nka,1\n\r\n"); }},
    {"blank_lines_inside_quotes", [](int i) { return key(i) + ",\"\n\n\r\n\n\",1\n"; }},
    {"a_long_key_equal_but_past_byte_99",
     [](int i) { return key(i) + std::string(110, 'x') + "b,1\n" + key(i) + std::string(110, 'x') + "a,0\n"; }},
};

// Each change of kStandardChanges at each record of a file by the standard
// rules, the file's other records those of `other`, its line feeds made
// carriage returns when `crlines`: checked in parts as one pass checks it.
void standardcuts(const Cutting& c, std::string (*other)(int i), bool crlines) {
  engine::Description keys[] = {describe({CHAR1}), describe({CHAR1, {2, true, false}}),
                                describe({CHAR1, {2, true, false}}, {.header = true, .unique = true})};
  for (engine::Description& t : keys) t.rules = engine::Rules::Standard;
  testing_support::Checker plain(Path::Plain), fast(Path::Fast, c.block, engine::Simd::Avx2, parts(c.parts));
  testing_support::MemFile memory;
  for (const Change& change : kStandardChanges) {
    for (int at = 0; at < kRecords; ++at) {
      std::string bytes;
      for (int i = 0; i < kRecords; ++i) bytes += i == at ? change.record(i) : other(i);
      if (crlines) std::replace(bytes.begin(), bytes.end(), '\n', '\r');
      const std::string& file = memory.set(bytes);
      for (const engine::Description& t : keys)
        EXPECT_EQ(wholecheck(fast, file, t), wholecheck(plain, file, t))
            << change.name << " at record " << at + 1 << ", " << t.nkeys << " keys";
    }
  }
}

TEST_P(Cuttings, AnswerAsOnePassByTheStandardRulesWhereverACutFalls) {
  standardcuts(GetParam(), [](int i) { return i % 2 == 0 ? quotedlines(i, i % 5) : ordered(i); }, false);
}

// A file whose lines end in carriage returns alone: every carriage return
// is a line end, inside quotes too.
TEST_P(Cuttings, AnswerAsOnePassOnLinesThatEndInACarriageReturnAlone) { standardcuts(GetParam(), ordered, true); }

// A quoted text with no quote for longer than a cut looks ahead: the parts
// cut inside it are taken as outside quotes, found not to be when the
// check gets there, and dropped, and the rest is split anew from the
// record that holds the text; the answers stay those of one pass.
TEST(Parts, ReadAgainAPartCutInsideALongQuotedTextByTheStandardRules) {
  std::string bytes;
  for (int i = 0; i < 6; ++i) bytes += ordered(i);
  const unsigned long long quotedrecord = bytes.size();
  bytes += key(6) + ",\"";
  for (int l = 0; l < 20000; ++l) bytes += "text\n";
  bytes += "\",106\n" + ordered(7) + "ka,1\n" + ordered(8);
  const std::string file = testing_support::writefile("parts-long-quoted", bytes);
  engine::Description t = describe({CHAR1});
  t.rules = engine::Rules::Standard;
  testing_support::Checker plain(Path::Plain);
  const std::vector<std::string> want = wholecheck(plain, file, t);
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(want[0].substr(0, 9), "{3, 9, 1}");
  EXPECT_NE(want[0].find(" line 20009"), std::string::npos) << want[0];
  for (int n : {2, 4, 7}) {
    std::vector<unsigned long long> splits;  // where the rest was split
    engine::Split split = parts(n);
    split.onestream = [&splits](int, unsigned long long from, unsigned long long) {
      splits.push_back(from);
      return false;
    };
    testing_support::Checker cut(Path::Fast, 4096, engine::Simd::Avx2, split);
    EXPECT_EQ(wholecheck(cut, file, t), want) << n << " parts";
    EXPECT_NE(std::find(splits.begin(), splits.end(), quotedrecord), splits.end()) << n << " parts";
  }
}

// Faults in every part: the earlier parts' come first, each continue goes
// on from the last, and the answers of the parts further on wait for them.
TEST(Parts, KeepEachPartsAnswerWhileTheCheckStopsBeforeIt) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes += std::to_string(10000 + i) + (i % 500 == 7 ? "\n0\n" : "\n");
  const std::string file = testing_support::writefile("parts-many", bytes);
  const engine::Description t = describe({CHAR1});
  testing_support::Checker plain(Path::Plain);
  const std::vector<std::string> want = wholecheck(plain, file, t);
  ASSERT_EQ(want.size(), 10u);
  for (int n : {2, 4, 7}) {
    testing_support::Checker cut(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, parts(n));
    EXPECT_EQ(wholecheck(cut, file, t), want) << n << " parts";
  }
}

// A new start, a reset and a Checker's end each stop the parts under way;
// the next check is not disturbed by them.
TEST(Parts, AreStoppedByAStartAResetAndTheEnd) {
  std::string bytes = "b\na\n";
  for (int i = 0; i < 200000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  const std::string file = testing_support::writefile("parts-stop", bytes);
  const engine::Description t = describe({CHAR1});
  testing_support::Checker cut(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, parts(4));
  EXPECT_EQ(cut.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  EXPECT_EQ(cut.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  cut.reset();
  EXPECT_EQ(cut.run(file.c_str(), SEQ_CONTINUE, t), (SeqResult{SEQ_OPEN_ERROR, 0, 0}));
  EXPECT_EQ(cut.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
  EXPECT_EQ(cut.run(file.c_str(), SEQ_CONTINUE, t),
            (SeqResult{SEQ_COMPLETED, 200002, 0}));
  EXPECT_EQ(cut.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
}  // and destroyed with its parts under way

// What happens to a file while the check waits after its first fault
// (with the parts further on read ahead on their threads by then, in a big
// file), and the file's bytes before.
struct Between {
  const char* name;
  std::string bytes;
  void (*change)(const std::string& path, const std::string& bytes);
};

void rewrite(const std::string& path, std::size_t at, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}
void cutto(const std::string& path, std::size_t size) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0); }

// 100000 records of 8 bytes, out of order at record 2.
const std::string kBig = [] {
  std::string bytes = "9999998\n1000000\n";
  for (int i = 1; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  return bytes;
}();

const Between kBetween[] = {
    {"nothing", kBig, [](const std::string&, const std::string&) {}},
    {"a_record_out_of_order_appended", kBig,
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size(), "0\n"); }},
    {"a_record_in_the_last_part_rewritten_in_place", kBig,
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size() / 4 * 3 / 8 * 8, "0000000\n"); }},
    {"a_record_in_the_middle_rewritten_in_place", kBig,
     [](const std::string& path, const std::string&) { rewrite(path, 8 * 40000, "0000000\n"); }},
    {"a_record_in_the_first_block_rewritten_in_place", kBig,
     [](const std::string& path, const std::string&) { rewrite(path, 8 * 3, "0000000\n"); }},
    {"cut_in_the_last_part", kBig,
     [](const std::string& path, const std::string& bytes) { cutto(path, bytes.size() / 4 * 3); }},
    {"cut_in_the_middle", kBig, [](const std::string& path, const std::string& bytes) { cutto(path, bytes.size() / 16 * 7); }},
    {"replaced_by_a_rename", kBig,  // the open file stays as it was
     [](const std::string& path, const std::string&) {
       const std::string other = testing_support::writefile("between-other", "z\na\n");
       ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
     }},
    {"a_byte_past_the_point_rewritten", "b\na\nc\nd\n", [](const std::string& path, const std::string&) { rewrite(path, 6, "0"); }},
    {"a_byte_before_the_point_rewritten", "b\na\nc\nd\n", [](const std::string& path, const std::string&) { rewrite(path, 0, "x"); }},
    {"cut_at_the_point", "b\na\nd\nc\n", [](const std::string& path, const std::string&) { cutto(path, 4); }},
    {"cut_past_the_point", "b\na\nd\nc\n", [](const std::string& path, const std::string&) { cutto(path, 6); }},
    {"appended_after_the_last_line", "b\na\n",
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size(), "c\nb\n"); }},
    {"appended_to_a_last_line_with_no_line_feed", "c\nb",
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size(), "\nz\ny\n"); }},
    {"a_last_line_with_no_line_feed_lengthened", "c\nb",
     [](const std::string& path, const std::string& bytes) { rewrite(path, bytes.size(), "x\nz\ny\n"); }},
    {"a_small_file_replaced_by_a_rename", "b\na\nd\nc\n",
     [](const std::string& path, const std::string&) {
       const std::string other = testing_support::writefile("between-other", "a\nb\n");
       ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
     }},
};

bool isfault(const SeqResult& r) { return r.code == SEQ_SHORT || r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE; }

// A start stops at its first fault, the change comes after a later tick of
// the file system's clock (and after time for the parts to reach their
// answers), then the continues run to the end.  Every answer, and what the
// open file holds after the change.
struct Changed {
  std::vector<SeqResult> answers;
  std::string after;
};
Changed changedcheck(engine::Checker& checker, const Between& b) {
  const std::string file = testing_support::writefile("between", b.bytes);
  const engine::Description t = describe({CHAR1});
  Changed c{{checker.run(file.c_str(), SEQ_START, t)}, {}};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  b.change(file, b.bytes);
  while (isfault(c.answers.back()) && c.answers.size() < 10)
    c.answers.push_back(checker.run(file.c_str(), SEQ_CONTINUE, t));
  char buf[64 * 1024];
  for (long got; (got = ::pread(fd, buf, sizeof buf, static_cast<off_t>(c.after.size()))) > 0;)
    c.after.append(buf, static_cast<std::size_t>(got));
  ::close(fd);
  return c;
}

// What the continues must answer: a read error at once when the file is
// now shorter than it was; else the answers of a fresh check of the file
// as it is now from the record after the start's fault, its lines before
// that dropped, with its record numbers counted on from there.
std::vector<SeqResult> freshanswers(const SeqResult& start, const std::string& after, std::size_t before) {
  if (after.size() < before) return {start, {SEQ_READ_ERROR, start.records, 0}};
  std::size_t from = 0;
  for (long long i = 0; i < start.records && from < after.size(); ++i) {
    const std::size_t lf = after.find('\n', from);
    from = lf == std::string::npos ? after.size() : lf + 1;
  }
  const std::string file = testing_support::writefile("between-fresh", after.substr(from));
  const engine::Description t = describe({CHAR1});
  testing_support::Checker fresh(Path::Plain);
  std::vector<SeqResult> out{start};
  for (int mode = SEQ_START; out.size() == 1 || isfault(out.back()); mode = SEQ_CONTINUE) {
    SeqResult r = fresh.run(file.c_str(), mode, t);
    r.records += start.records;
    out.push_back(r);
  }
  return out;
}

TEST(Parts, AnswerFromTheFileAsItIsWhateverChangesBetweenCalls) {
  testing_support::Checker reference(Path::Plain);
  for (const Between& b : kBetween) {
    const std::string file = testing_support::writefile("between-start", b.bytes);
    const SeqResult start = reference.run(file.c_str(), SEQ_START, describe({CHAR1}));
    ASSERT_TRUE(isfault(start)) << b.name;
    // What a fresh check answers, by what the file holds after the change:
    // every way leaves the same there, so each is worked out once.
    std::map<std::string, std::vector<SeqResult>> fresh;
    for (int way = 0; way < 5; ++way) {
      testing_support::Checker plain(Path::Plain), fast(Path::Fast), tiny(Path::Fast, 3),
          two(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, parts(2)),
          five(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, parts(5));
      engine::Checker* const checkers[] = {&plain, &fast, &tiny, &two, &five};
      const char* const names[] = {"the plain path", "the fast path", "reads of 3 bytes", "2 parts", "5 parts"};
      const Changed c = changedcheck(*checkers[way], b);
      const auto [want, added] = fresh.try_emplace(c.after);
      if (added) want->second = freshanswers(start, c.after, b.bytes.size());
      EXPECT_EQ(c.answers, want->second) << b.name << ", " << names[way];
    }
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

// An exception in a part further on reaches the call whose one pass meets
// it, and the check ends there, as for one from the first part.
TEST(Parts, PassOnWhatTheReadingThrowsToTheCallThatGetsThere) {
  std::string bytes = "b\na\n";
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  const std::string file = testing_support::writefile("parts-throw", bytes);
  for (unsigned long long at : {100ull, 300000ull, 600000ull, 790000ull})
    for (int n : {2, 3, 6}) {
      testing_support::Checker onepass(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, kOnePass),
          cut(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, parts(n));
      EXPECT_EQ(throwingcheck(cut, file, at), throwingcheck(onepass, file, at))
          << "throwing at byte " << at << ", " << n << " parts";
    }
}

// Who reads a file: the offsets each thread asked for.
struct Reads {
  std::mutex mutex;
  std::map<std::thread::id, std::vector<unsigned long long>> offsets;
  input::RawRead function() {
    return [this](int fd, void* into, std::size_t n, unsigned long long at) {
      {
        std::lock_guard lock(mutex);
        offsets[std::this_thread::get_id()].push_back(at);
      }
      return input::readat(fd, into, n, at);
    };
  }
};

std::string bigfile() {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += std::to_string(1000000 + i) + "\n";  // 1.6 MB in order
  return testing_support::writefile("parts-big", bytes);
}

// A file that is best read as one stream is read front to back by one
// thread; else by as many as there are parts.
TEST(Parts, ReadAsOneStreamWhereSeveralWouldSlowTheReading) {
  const std::string file = bigfile();
  const engine::Description t = describe({CHAR1});
  for (const bool one : {true, false}) {
    engine::Split split{.part = 64 * 1024, .most = 4};
    unsigned long long askedfrom = 1, askedto = 0;
    split.onestream = [&](int, unsigned long long from, unsigned long long to) {
      askedfrom = from;
      askedto = to;
      return one;
    };
    testing_support::Checker checker(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, split);
    Reads reads;
    checker.setread(reads.function());
    EXPECT_EQ(checker.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_COMPLETED, 200000, 0}));
    EXPECT_EQ(askedfrom, 8u);  // the rest after the first record, which is read first
    EXPECT_EQ(askedto, 1600000u);
    EXPECT_EQ(reads.offsets.size(), one ? 1u : 4u) << (one ? "one stream" : "parts");
    if (one) {
      const std::vector<unsigned long long>& at = reads.offsets.begin()->second;
      EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << "front to back";
    }
  }
}

// As many parts as the processors the process may run on, not the machine's.
TEST(Parts, AsManyAsTheProcessorsTheProcessMayUse) {
  cpu_set_t was;
  ASSERT_EQ(::sched_getaffinity(0, sizeof was, &was), 0);
  const int all = engine::usablecpus();
  EXPECT_EQ(all, CPU_COUNT(&was));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &was)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int narrowed = engine::usablecpus();
  testing_support::Checker checker(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2,
                          {.part = 64 * 1024, .onestream = {}});
  Reads reads;
  checker.setread(reads.function());
  const SeqResult r = checker.run(bigfile().c_str(), SEQ_START, describe({CHAR1}));
  ASSERT_EQ(::sched_setaffinity(0, sizeof was, &was), 0);
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(r, (SeqResult{SEQ_COMPLETED, 200000, 0}));
  EXPECT_EQ(reads.offsets.size(), 1u) << "one processor, one part";
}

// Whether sysfs calls a file's disk rotational: a fake sysfs laid out as
// the kernel lays it out, the devices' links pointing into their folders
// and each partition's folder inside its disk's.
struct Disk {
  const char* name;
  unsigned major, minor;
  bool rotational;
};
const Disk kDisks[] = {
    {"a_spinning_disk_itself", 8, 0, true},
    {"a_partition_of_a_spinning_disk", 8, 1, true},
    {"a_solid_state_disk", 259, 0, false},
    {"a_partition_of_a_solid_state_disk", 259, 1, false},
    {"a_device_sysfs_does_not_know", 0, 42, false},
};

TEST(Parts, SeeASpinningDiskAsSysfsTellsIt) {
  const std::string sys = testing_support::tempdir() + "/sys";
  const auto make = [&](const std::string& disk, const char* rotational, const std::string& part) {
    const std::string dir = sys + "/devices/pci0/block/" + disk;
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/queue " + dir + "/" + part + " " + sys + "/dev/block").c_str()), 0);
    std::FILE* f = std::fopen((dir + "/queue/rotational").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(rotational, f);
    std::fclose(f);
  };
  make("sda", "1\n", "sda1");
  make("nvme0n1", "0\n", "nvme0n1p1");
  ASSERT_EQ(::symlink("../../devices/pci0/block/sda", (sys + "/dev/block/8:0").c_str()), 0);
  ASSERT_EQ(::symlink("../../devices/pci0/block/sda/sda1", (sys + "/dev/block/8:1").c_str()), 0);
  ASSERT_EQ(::symlink("../../devices/pci0/block/nvme0n1", (sys + "/dev/block/259:0").c_str()), 0);
  ASSERT_EQ(::symlink("../../devices/pci0/block/nvme0n1/nvme0n1p1", (sys + "/dev/block/259:1").c_str()), 0);
  for (const Disk& d : kDisks) EXPECT_EQ(engine::rotational(makedev(d.major, d.minor), sys), d.rotational) << d.name;
}

// A file wholly in the page cache moves no disk head; a hole never read is
// in no cache.
TEST(Parts, ReadInPartsFromTheCacheWhateverTheDisk) {
  const std::string file = bigfile();
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> all(1600000);
  ASSERT_EQ(::pread(fd, all.data(), all.size(), 0), 1600000);
  EXPECT_TRUE(engine::incache(fd, 0, 1600000));
  EXPECT_TRUE(engine::incache(fd, 12345, 67890));
  ::close(fd);
  const std::string sparse = testing_support::writefile("parts-sparse", "");
  ASSERT_EQ(::truncate(sparse.c_str(), 64 << 20), 0);
  const int hole = ::open(sparse.c_str(), O_RDONLY);
  ASSERT_GE(hole, 0);
  EXPECT_FALSE(engine::incache(hole, 0, 64 << 20));
  EXPECT_FALSE(engine::onestream(hole, 0, 0)) << "nothing to read";
  ::close(hole);
  // Read at its start only: the rest is not in the cache, wherever it begins.
  const int half = ::open(sparse.c_str(), O_RDWR);
  ASSERT_GE(half, 0);
  ASSERT_EQ(::pwrite(half, all.data(), all.size(), 0), 1600000);
  EXPECT_TRUE(engine::incache(half, 0, 1600000));
  EXPECT_TRUE(engine::incache(half, 4096, 1000000));
  EXPECT_FALSE(engine::incache(half, 0, 64 << 20));
  EXPECT_FALSE(engine::incache(half, 0, 1700000)) << "the last window ends at the end";
  EXPECT_FALSE(engine::incache(half, 1000000, 32 << 20));
  ::close(half);
}

}  // namespace

// cancel() from another thread while the check reads: on each path, with
// the parts of a split check under way, and on the part's own thread.  The
// call answers SEQ_CANCELLED with the records so far, the check is ended,
// and the next start runs as on a new Checker.  A cancel before a call, or
// after a call has answered, is answered by the next call, once.
struct Stopping {
  const char* name;
  Path path;
  engine::Split split;
  bool onpart;  // the cancel comes from the read of a part further on
};

const Stopping kStoppings[] = {
    {"fast_in_one_pass", Path::Fast, kOnePass, false},
    {"plain", Path::Plain, kOnePass, false},
    {"fast_in_parts_from_the_first", Path::Fast, parts(3), false},
    {"fast_in_parts_from_a_later_one", Path::Fast, parts(3), true},
};

class Stoppings : public testing::TestWithParam<Stopping> {};

TEST_P(Stoppings, AnswerACancelOnceAndEndTheCheck) {
  const Stopping& s = GetParam();
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  const std::string file = testing_support::writefile("cancel", bytes);
  const engine::Description t = describe({CHAR1});
  testing_support::Checker checker(s.path, 4096, engine::Simd::Avx2, s.split);
  std::atomic<int> reads{0};
  std::atomic<bool> armed{true};
  // Reads begun once cancel() has returned: every thread of the check stops
  // at its next block, so each begins at most the one it was about to.
  std::atomic<bool> cancelled{false};
  std::atomic<int> readsafter{0};
  checker.setread([&](int fd, void* into, std::size_t n, unsigned long long offset) {
    if (cancelled) ++readsafter;
    const bool mine = s.onpart ? offset > bytes.size() / 2 : offset < bytes.size() / 4;
    if (mine && ++reads == 5 && armed.exchange(false))
      std::thread([&] {
        checker.cancel();
        cancelled = true;
      }).join();
    return input::readat(fd, into, n, offset);
  });
  const SeqResult r = checker.run(file.c_str(), SEQ_START, t);
  const int threads = s.split.part == 0 ? 1 : s.split.most;
  EXPECT_LE(readsafter, threads);
  cancelled = false;
  EXPECT_EQ(r.code, SEQ_CANCELLED);
  EXPECT_LT(r.records, 100000);
  EXPECT_EQ(r.position, 0);
  EXPECT_EQ(checker.readerror(), "");
  EXPECT_EQ(checker.fault().code, SEQ_COMPLETED);
  EXPECT_EQ(checker.run(file.c_str(), SEQ_CONTINUE, t), (SeqResult{SEQ_OPEN_ERROR, 0, 0}));
  EXPECT_EQ(checker.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_COMPLETED, 100000, 0}));

  checker.cancel();  // after the answer: the next call answers it without reading
  checker.cancel();
  EXPECT_EQ(checker.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_CANCELLED, 0, 0}));
  EXPECT_EQ(checker.run(file.c_str(), SEQ_START, t), (SeqResult{SEQ_COMPLETED, 100000, 0}));
}

INSTANTIATE_TEST_SUITE_P(Paths, Stoppings, testing::ValuesIn(kStoppings),
                         [](const testing::TestParamInfo<Stopping>& i) { return std::string(i.param.name); });

// cancel() from another thread while the check waits on a pipe whose
// writer, still there, sends nothing more: the wait ends at once and the
// call answers SEQ_CANCELLED, not a read error, wherever it waited (for
// the first bytes that tell the format, for the next block of text, for
// more compressed bytes).  The cancel is then spent: the next check of a
// pipe runs to its end.
struct Silence {
  const char* name;
  Path path;
  std::string sent;  // before the writer falls silent
};

const Silence kSilences[] = {
    {"before_any_byte", Path::Fast, ""},
    {"after_some_records", Path::Fast, "1\n2\n3\n"},
    {"after_some_records_on_the_plain_path", Path::Plain, "1\n2\n3\n"},
    {"inside_gzip_data", Path::Fast, std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)},
};

class Silences : public testing::TestWithParam<Silence> {};

TEST_P(Silences, EndAtOnceOnACancel) {
  const Silence& s = GetParam();
  const engine::Description t = describe({CHAR1});
  testing_support::Checker checker(s.path);
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(::write(p[1], s.sent.data(), s.sent.size()), static_cast<ssize_t>(s.sent.size()));
  // The writer goes 5 s after the cancel at the latest, so that a check
  // the cancel did not wake fails here rather than waits for ever.
  std::atomic<bool> answered{false};
  bool waited = false;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    checker.cancel();
    for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waited = !answered;
    ::close(p[1]);
  });
  const SeqResult r = checker.run(p[0], SEQ_START, t);
  answered = true;
  canceller.join();
  EXPECT_FALSE(waited) << "the cancel did not end the wait";
  EXPECT_EQ(r.code, SEQ_CANCELLED);
  EXPECT_LE(r.records, 3);
  EXPECT_EQ(checker.readerror(), "");
  EXPECT_EQ(checker.run(p[0], SEQ_CONTINUE, t), (SeqResult{SEQ_OPEN_ERROR, 0, 0}));
  ::close(p[0]);

  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(::write(p[1], "1\n2\n", 4), 4);
  ::close(p[1]);
  EXPECT_EQ(checker.run(p[0], SEQ_START, t), (SeqResult{SEQ_COMPLETED, 2, 0}));
  ::close(p[0]);
}

INSTANTIATE_TEST_SUITE_P(Paths, Silences, testing::ValuesIn(kSilences),
                         [](const testing::TestParamInfo<Silence>& i) { return std::string(i.param.name); });

namespace {

// Faults close together on a big file: the check tries a split (and asks
// the disk) at most once a part's worth of bytes, not at every continue.
TEST(Parts, AreTriedOncePerPartOfBytesWhereFaultsStandClose) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "b\na\n";  // 400 kB, a fault every other record
  const std::string file = testing_support::writefile("parts-close-faults", bytes);
  int asked = 0;
  engine::Split split{.part = 64 * 1024, .most = 2, .onestream = [&](int, unsigned long long, unsigned long long) {
                        ++asked;
                        return true;
                      }};
  testing_support::Checker checker(Path::Fast, engine::Checker::kDefaultBlock, engine::Simd::Avx2, split);
  SeqResult r = checker.run(file.c_str(), SEQ_START, describe({CHAR1}));
  long long faults = 0;
  for (; r.code == SEQ_ORDER; r = checker.run(file.c_str(), SEQ_CONTINUE, describe({CHAR1}))) ++faults;
  EXPECT_EQ(r, (SeqResult{SEQ_COMPLETED, 200000, 0}));
  EXPECT_EQ(faults, 100000);
  EXPECT_LE(asked, 400000 / (64 * 1024) + 1);
}

}  // namespace
