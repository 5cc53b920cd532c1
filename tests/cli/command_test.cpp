// quernlow-check as a script sees it: the real executable run on small
// fixture files, with its standard output, standard error and exit status.
// Each row runs in a directory of its own, so that the file names in the
// messages are the short ones given on the command line.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tempfiles.h"

namespace {

using testing::Eq;
using testing::IsEmpty;
using testing::Matcher;
using testing::StartsWith;

const char kCheck[] = QUERNLOW_CHECK;
const std::string kTry = "Try 'quernlow-check --help' for more information.\n";
constexpr int kTimeoutMs = 60000;

struct Outcome {
  int status = -1;  // the exit status; 128 + the signal if the command was killed
  std::string out, err;
};

// Root drops to nobody (65534), so that a file without read permission is
// unreadable as it is for anyone else; other users are checked as themselves.
bool dropprivileges() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Runs quernlow-check with `args` in `dir` and collects both streams until it
// exits.  `stdoutpath`, when set, replaces the pipe on standard output.
Outcome runcheck(const std::string& dir, const std::vector<std::string>& args, bool asnobody = false,
            const char* stdoutpath = nullptr) {
  int outp[2], errp[2];
  if (::pipe2(outp, O_CLOEXEC) != 0 || ::pipe2(errp, O_CLOEXEC) != 0) std::abort();
  std::vector<char*> argv{const_cast<char*>(kCheck)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = stdoutpath != nullptr ? ::open(stdoutpath, O_WRONLY) : outp[1];
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(errp[1], 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    if (asnobody && !dropprivileges()) ::_exit(126);
    ::execv(kCheck, argv.data());
    ::_exit(127);
  }
  ::close(outp[1]);
  ::close(errp[1]);

  Outcome o;
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  std::string* into[2] = {&o.out, &o.err};
  for (int open = 2; open > 0;) {
    const int n = ::poll(fds, 2, kTimeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "no end within " << kTimeoutMs / 1000 << " s";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        into[i]->append(buf, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// A fresh directory for one row, open to every user.
std::string rowdir(const std::string& name) {
  const std::string dir = testing_support::tempdir() + "/" + name;
  if (::mkdir(dir.c_str(), 0755) != 0 || ::chmod(dir.c_str(), 0755) != 0) std::abort();
  return dir;
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string bytes;  // of `file` in the row's directory
  int status;
  Matcher<const std::string&> out;
  Matcher<const std::string&> err;
  const char* file = "data.csv";
  mode_t mode = 0644;  // of `file`; without read permission the command runs as nobody
};

void PrintTo(const Case& r, std::ostream* os) { *os << r.name; }

class Runs : public testing::TestWithParam<Case> {};

TEST_P(Runs, PrintAndExitAsAScriptExpects) {
  const Case& r = GetParam();
  const std::string dir = rowdir(r.name);
  const std::string file = testing_support::writefile(std::string(r.name) + "/" + r.file, r.bytes);
  ASSERT_EQ(::chmod(file.c_str(), r.mode), 0);
  const Outcome o = runcheck(dir, r.args, (r.mode & 0444) == 0);
  EXPECT_THAT(o.out, r.out) << "standard output";
  EXPECT_THAT(o.err, r.err) << "standard error";
  EXPECT_EQ(o.status, r.status);
}

// Three keys in order: field 1 text, field 3 number descending, field 2 text.
const std::vector<std::string> kThreeKeys = {"-k1", "-k3:n:d", "-k2", "data.csv"};
const std::string kThreeKeysBase = "A,b,9\nA,c,9\nA,a,5\nB,a,7\n";
// In order by field 3 as a number descending; not as text, nor ascending.
const std::string kTenNineTen = "x,x,10\nx,x,9\nx,x,10\n";
const std::string kNumDescAt3 = "data.csv:3: out of order at key 1 (field 3, NUMERIC, descending)\n";

Case badkey(const char* name, std::vector<std::string> keys, const std::string& message) {
  keys.push_back("data.csv");
  return Case{name, keys, "a\n", 2, IsEmpty(), Eq("quernlow-check: " + message + "\n" + kTry)};
}

const std::string kPositionRange = "the field position must be a number from 1 to 100";
const std::string kNotAttrOrOrder = "is none of c (CHARACTER), n (NUMERIC), a (ascending), d (descending)";

INSTANTIATE_TEST_SUITE_P(
    Command, Runs,
    testing::Values(
        // In order: nothing printed, status 0
        Case{"in_order_prints_nothing", {"data.csv"}, "a\nb\nb\nc\n", 0, IsEmpty(), IsEmpty()},
        Case{"empty_file_is_in_order", {"data.csv"}, "", 0, IsEmpty(), IsEmpty()},
        Case{"three_keys_in_order", kThreeKeys, kThreeKeysBase + "B,b,7\nC,a,1\n", 0, IsEmpty(), IsEmpty()},
        // The first fault, named by record and key, and status 1
        Case{"default_key_is_field_1_character_ascending", {"data.csv"}, "a\nc\nb\n", 1,
            Eq("data.csv:3: out of order at key 1 (field 1, CHARACTER, ascending)\n"), IsEmpty()},
        Case{"out_of_order_at_key_1", kThreeKeys, kThreeKeysBase + "A,z,1\nA,a,1\n", 1,
            Eq("data.csv:5: out of order at key 1 (field 1, CHARACTER, ascending)\n"), IsEmpty()},
        Case{"out_of_order_at_key_2", kThreeKeys, kThreeKeysBase + "B,a,8\n", 1,
            Eq("data.csv:5: out of order at key 2 (field 3, NUMERIC, descending)\n"), IsEmpty()},
        Case{"out_of_order_at_key_3", kThreeKeys, kThreeKeysBase + "B,0,7\n", 1,
            Eq("data.csv:5: out of order at key 3 (field 2, CHARACTER, ascending)\n"), IsEmpty()},
        Case{"key_field_missing_is_too_short", {"-k1", "-k5:n", "data.csv"}, "a,1,2,3,4\na,1,2\n", 1,
            Eq("data.csv:2: too short: 3 fields, key 2 needs field 5\n"), IsEmpty()},
        Case{"fewer_fields_than_keys_is_too_short", {"-k1", "-k1:n", "data.csv"}, "1\n", 1,
            Eq("data.csv:1: too short: 1 field, fewer than 2 keys\n"), IsEmpty()},
        // Every way to write a key, and options behind the file
        Case{"key_glued_to_k", {"-k3:n:d", "data.csv"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"key_after_k", {"-k", "3:n:d", "data.csv"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"key_after_equals", {"--key=3:n:d", "data.csv"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"key_after_long_option", {"--key", "3:n:d", "data.csv"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"key_letters_in_upper_case", {"-k3:N:D", "data.csv"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"options_after_the_file", {"data.csv", "-k3:n:d"}, kTenNineTen, 1, Eq(kNumDescAt3), IsEmpty()},
        Case{"order_without_attribute_is_character", {"-k3:d", "data.csv"}, kTenNineTen, 1,
            Eq("data.csv:2: out of order at key 1 (field 3, CHARACTER, descending)\n"), IsEmpty()},
        Case{"attribute_without_order_is_ascending", {"-k3:n", "data.csv"}, kTenNineTen, 1,
            Eq("data.csv:2: out of order at key 1 (field 3, NUMERIC, ascending)\n"), IsEmpty()},
        // Records read as the window reads them
        Case{"crlf_lines_check_like_lf", {"data.csv"}, "a\r\nb\r\nb\na\r\n", 1,
            Eq("data.csv:4: out of order at key 1 (field 1, CHARACTER, ascending)\n"), IsEmpty()},
        Case{"quoted_comma_and_blank_stay_in_the_field", {"-k1", "-k2:n:d", "data.csv"},
            "\"Hartley, Mona\",5\n\"Hartley, Mona\",3\n\"Hartley,Mona\",4\n", 1,
            Eq("data.csv:3: out of order at key 2 (field 2, NUMERIC, descending)\n"), IsEmpty()},
        // --all: every fault, then the count
        Case{"all_reports_every_fault_and_the_count", {"--all", "-k1:n", "-k2", "data.csv"},
            "1,a\n2,b\n1,a\n3\n4,a\n3,a\n5,a\n", 1,
            Eq("data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending)\n"
               "data.csv:4: too short: 1 field, key 2 needs field 2\n"
               "data.csv:6: out of order at key 1 (field 1, NUMERIC, ascending)\n"
               "data.csv: 7 records, 3 faults\n"),
            IsEmpty()},
        Case{"all_takes_a_new_base_after_a_fault", {"--all", "-k1:n", "data.csv"}, "1\n3\n2\n1\n", 1,
            Eq("data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending)\n"
               "data.csv: 4 records, 1 fault\n"),
            IsEmpty()},
        Case{"all_on_a_file_in_order", {"data.csv", "--all"}, "a\n", 0, Eq("data.csv: 1 record, 0 faults\n"),
            IsEmpty()},
        // -q: the status only
        Case{"quiet_fault", {"-q", "data.csv"}, "b\na\n", 1, IsEmpty(), IsEmpty()},
        Case{"quiet_all", {"--quiet", "--all", "data.csv"}, "b\na\nc\nb\n", 1, IsEmpty(), IsEmpty()},
        Case{"quiet_still_names_trouble", {"-q", "nosuch.csv"}, "", 2, IsEmpty(),
            Eq("quernlow-check: nosuch.csv: No such file or directory\n")},
        // Files that cannot be checked: status 2, the reason on stderr
        Case{"missing_file", {"nosuch.csv"}, "", 2, IsEmpty(),
            Eq("quernlow-check: nosuch.csv: No such file or directory\n")},
        Case{"directory", {"."}, "", 2, IsEmpty(), Eq("quernlow-check: .: Is a directory\n")},
        Case{"device", {"/dev/null"}, "", 2, IsEmpty(), Eq("quernlow-check: /dev/null: not a regular file\n")},
        Case{"unreadable_file", {"data.csv"}, "a\n", 2, IsEmpty(),
            Eq("quernlow-check: data.csv: Permission denied\n"), "data.csv", 0},
        // A regular file whose first read fails (offset 0 of a process's memory is unmapped)
        Case{"read_error", {"/proc/self/mem"}, "", 2, IsEmpty(),
            Eq("quernlow-check: /proc/self/mem: read error after 0 records\n")},
        Case{"dash_is_not_standard_input", {"-"}, "", 2, IsEmpty(),
            Eq("quernlow-check: '-': standard input cannot be checked, only a regular file "
               "(write './-' for a file named '-')\n")},
        Case{"file_named_dash_as_dot_slash", {"./-"}, "b\na\n", 1,
            Eq("./-:2: out of order at key 1 (field 1, CHARACTER, ascending)\n"), IsEmpty(), "-"},
        // Bad command lines: status 2, what is wrong, and where to look
        Case{"no_operand", {"-k1"}, "", 2, IsEmpty(), Eq("quernlow-check: missing file operand\n" + kTry)},
        Case{"two_operands", {"data.csv", "other.csv"}, "", 2, IsEmpty(),
            Eq("quernlow-check: extra operand 'other.csv'\n" + kTry)},
        badkey("key_field_0", {"-k0"}, "invalid key '0': " + kPositionRange),
        badkey("key_field_101", {"-k101"}, "invalid key '101': " + kPositionRange),
        badkey("key_field_not_a_number", {"-k", "+1"}, "invalid key '+1': " + kPositionRange),
        badkey("key_empty", {"--key="}, "invalid key '': " + kPositionRange),
        badkey("key_attribute_x", {"-k1:x"}, "invalid key '1:x': 'x' " + kNotAttrOrOrder),
        badkey("key_attribute_as_a_word", {"-k1:num"}, "invalid key '1:num': 'num' " + kNotAttrOrOrder),
        badkey("key_order_z", {"-k1:c:z"}, "invalid key '1:c:z': 'z' is neither a (ascending) nor d (descending)"),
        badkey("key_order_before_attribute", {"-k1:d:n"},
               "invalid key '1:d:n': nothing may follow the order; a key is POS[:c|n][:a|d]"),
        badkey("eleven_keys", {"-k1", "-k2", "-k3", "-k4", "-k5", "-k6", "-k7", "-k8", "-k9", "-k10", "-k11"},
               "too many keys: at most 10"),
        badkey("unknown_short_option", {"-qx"}, "invalid option -- 'x'"),
        badkey("unknown_long_option", {"--bogus"}, "unrecognized option '--bogus'"),
        Case{"key_option_without_key", {"data.csv", "-k"}, "", 2, IsEmpty(),
             Eq("quernlow-check: option -k (--key) needs a key: POS[:c|n][:a|d]\n" + kTry)},
        badkey("argument_to_all", {"--all=yes"}, "option '--all' takes no argument"),
        // Help and version: stdout, status 0, before anything that follows
        Case{"help", {"--help"}, "", 0, StartsWith("Usage: quernlow-check [OPTION]... FILE\n"), IsEmpty()},
        Case{"help_short_before_a_bad_key", {"-h", "-k0"}, "", 0, StartsWith("Usage: quernlow-check [OPTION]"),
            IsEmpty()},
        Case{"version", {"--version", "a", "b"}, "", 0, Eq("quernlow-check " QUERNLOW_VERSION "\n"), IsEmpty()}),
    [](const auto& row) { return std::string(row.param.name); });

// A fault list that cannot be written is trouble, not a clean "faults found".
TEST(Command, WriteErrorOnStandardOutputIsTrouble) {
  const std::string dir = rowdir("write_error");
  testing_support::writefile("write_error/data.csv", "b\na\n");
  const Outcome o = runcheck(dir, {"data.csv"}, false, "/dev/full");
  EXPECT_EQ(o.err, "quernlow-check: write error: No space left on device\n");
  EXPECT_EQ(o.status, 2);
}

}  // namespace
