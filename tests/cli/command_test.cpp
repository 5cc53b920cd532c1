// quernlow-check as a script sees it: the real executable run on small
// fixture files, with its standard output, standard error and exit status.
// Each row runs in a directory of its own, so that the file names in the
// messages are the short ones given on the command line.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "command.h"
#include "reading.h"
#include "compressed.h"
#include "reader.h"
#include "source.h"

#include "tempfiles.h"

namespace {

// The path must be absolute, because the child opens it after it has changed into the row's
// directory, where a relative path would point somewhere else. The build supplies it as a string
// literal through the macro.
const char kCheck[] = QUERNLOW_CHECK;
// Second line of every refused command line. The rows compare standard error byte for byte, so the
// line feed at the end is part of the expected text.
const std::string kTry = "Try 'quernlow-check --help' for more information.\n";
// Bounds one wait for output, not the whole run: each byte that arrives starts the wait anew, so a
// command that keeps printing may run longer than this.
constexpr int kTimeoutMs = 60000;

// Result of one run as runcheck() fills it. Statuses 126 and 127 come from the child's own setup,
// before the command has started: 126 when a descriptor, the directory or the privileges fail, 127
// when the exec does.
struct Outcome {
  int status = -1;  // the exit status; 128 + the signal if the command was killed
  // Raw bytes of each stream, kept apart so that a row can demand that one of them stays empty.
  // What was read before a timeout is kept too.
  std::string out, err;
};

// Root drops to nobody (65534), so that a file without read permission is
// unreadable as it is for anyone else; other users are checked as themselves.
bool dropprivileges() {
  // An ordinary user already fails on a file of mode 0, so nothing has to change and true means
  // "ready to go on".
  if (::geteuid() != 0) return true;
  // The order matters: once setuid() has given up root, the process may no longer change its
  // groups, so the groups go first, then the group id, and the user id last. The first failure
  // stops the chain, and the caller then exits with 126 instead of running the command with root's
  // rights.
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Runs quernlow-check with `args` in `dir` and collects both streams until it
// exits.  `stdoutpath`, when set, replaces the pipe on standard output;
// standard input is `in`, or /dev/null.
Outcome runcheck(const std::string& dir, const std::vector<std::string>& args, bool asnobody = false,
            const char* stdoutpath = nullptr, int in = -1) {
  // Index 0 is the end the test reads, index 1 the end the command writes. Each stream has a pipe
  // of its own, so their texts cannot mix.
  int outp[2], errp[2];
  // Close-on-exec drops the child's spare copies of all four ends when the command starts; only
  // the copies that dup2() puts on 0, 1 and 2 live on, as dup2() does not carry the flag over. The
  // helper returns a value, so gtest's ASSERT macros cannot be used here and a failed setup aborts
  // the test program.
  if (::pipe2(outp, O_CLOEXEC) != 0 || ::pipe2(errp, O_CLOEXEC) != 0) std::abort();
  // The exec interface takes pointers to non-const char, hence the casts. The vector borrows the
  // characters of kCheck and of `args`, which both outlive the call.
  std::vector<char*> argv{const_cast<char*>(kCheck)};
  // No shell is involved: each string arrives as exactly one argument, so blanks, quotes,
  // backslashes and line feeds in a row need no quoting.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // The exec call finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);

  // A feeder thread may be running at this moment, and only the calling thread exists in the
  // child. That is why the argument vector is built before the fork: the child allocates nothing
  // and goes straight through system calls to the exec.
  const pid_t pid = ::fork();
  // The child leaves this branch only by the exec or by _exit(). A plain exit() would flush stdio
  // buffers copied from the test program and print their contents a second time.
  if (pid == 0) {
    // Opened before the chdir below, so a relative `stdoutpath` is taken from the test program's
    // directory and not from the row's.
    const int out = stdoutpath != nullptr ? ::open(stdoutpath, O_WRONLY) : outp[1];
    // Without a given input the command reads an empty device, so a row that reads standard input
    // by mistake sees its end at once instead of waiting on a terminal.
    if (in < 0) in = ::open("/dev/null", O_RDONLY);
    // Any failed step ends the child with 126, which no row expects, so a broken setup shows up as
    // a wrong status. The directory changes last, after every path that belongs to the caller has
    // been opened.
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(errp[1], 2) < 0 ||
        ::chdir(dir.c_str()) != 0)
      ::_exit(126);
    // The executable is opened before the privileges go: the build tree may
    // lie where another user cannot reach it (a home directory of mode 0700).
    const int exe = ::open(kCheck, O_RDONLY | O_CLOEXEC);
    // The privileges go only when asked for, and only after the executable is open; fexecve() then
    // works from the descriptor and needs no path. As the descriptor is closed on exec, kCheck has
    // to be a binary: the interpreter of a script could not open it again.
    if (exe < 0 || (asnobody && !dropprivileges())) ::_exit(126);
    ::fexecve(exe, argv.data(), environ);
    ::_exit(127);
  }
  ::close(outp[1]);
  ::close(errp[1]);

  // The parent has just closed its copies of both write ends. If it kept them, the reads below
  // would never see the end of a stream, and every run would last until the timeout.
  Outcome o;
  // The entries run parallel to `into`: index 0 is standard output, index 1 standard error. When
  // `stdoutpath` is set nothing is written to the first pipe, and it simply ends when the exec
  // closes the child's copy.
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  // Pointers into `o`, so the loop can serve both streams with the same code.
  std::string* into[2] = {&o.out, &o.err};
  // Counts the streams that have not ended yet. The command has exited, or has at least closed
  // both, when it reaches 0.
  for (int open = 2; open > 0;) {
    // Both pipes are watched at once. Reading one to its end before the other could hang: the
    // command would block on the full second pipe while the test waited for the first to end. An
    // entry whose descriptor is -1 is passed over by poll().
    const int n = ::poll(fds, 2, kTimeoutMs);
    // A signal that interrupts the wait says nothing about the command, so the wait begins again
    // with the full time.
    if (n < 0 && errno == EINTR) continue;
    // 0 means that no stream moved within the time, a negative count that poll() itself failed.
    // The child is killed in both cases, as the waitpid() further down would otherwise wait for it
    // without a limit.
    if (n <= 0) {
      ::kill(pid, SIGKILL);
      // Records a failure without leaving the function, so the caller still gets the output so
      // far, along with status 137 (128 + SIGKILL's 9) if the kill is what ended the command.
      ADD_FAILURE() << "no end within " << kTimeoutMs / 1000 << " s";
      // Leaves up to two descriptors open; the loop after this one closes them.
      break;
    }
    // Serves both streams after each wake, so neither can starve the other when both have data.
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a writer that has gone may be reported as POLLHUP
      // alone, and only a read then shows the end of the stream. An ended stream is skipped by its
      // -1.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A longer text takes several rounds: 10000 bytes, for example, need at least three reads of
      // up to 4096.
      char buf[4096];
      // One read for each wake. After poll() has reported the descriptor this read does not block,
      // while a second one in the same round could.
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      // Both 0, the end of the stream, and a negative result, an error, close the stream in the
      // other branch, so a failing read cannot keep the loop going.
      if (got > 0) {
        // The count is passed on because the bytes carry no terminator and may include zero bytes.
        into[i]->append(buf, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // Marks the stream as ended for poll(), for the check at the top of this loop and for the
        // cleanup below. With the old number left in place, poll() would report a closed
        // descriptor again and again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // After a normal end both entries are -1 and nothing happens here; only the break after a
  // timeout leaves something to close.
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  // Collects the child, so that the hundreds of runs leave no zombies behind, and gives the raw
  // status that the next lines take apart.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The shell's convention for a killed command: a crash by SIGSEGV (11) becomes 139. That is far
  // from the 0 to 3 that rows expect, so a crash cannot pass for an answer.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// A fresh directory for one row, open to every user.
std::string rowdir(const std::string& name) {
  // The directory carries the row's name, which therefore has to be unique among the rows and the
  // tests that call this.
  const std::string dir = testing_support::tempdir() + "/" + name;
  // A name used twice fails in mkdir() and aborts, so no row can find the files of another. The
  // chmod() is needed because the umask cuts mkdir's mode: under 077, 0755 would become 0700, and
  // a command running as nobody could not enter the directory.
  if (::mkdir(dir.c_str(), 0755) != 0 || ::chmod(dir.c_str(), 0755) != 0) std::abort();
  return dir;
}

// What a stream must hold: exactly `text`, or text that begins with it.
struct Text {
  // Implicit on purpose: rows give plain strings.
  Text(const char* t) : text(t) {}             // NOLINT
  // Both constructors are needed: a literal would have to become a std::string and then a Text,
  // and the language allows only one user-defined conversion in such an implicit step.
  Text(std::string t) : text(std::move(t)) {}  // NOLINT
  // Compared byte for byte, line feeds included; an empty text with `prefix` unset demands that
  // the stream stays silent.
  std::string text;
  // Exact comparison unless startswith() sets this, so a row cannot become lenient by accident.
  bool prefix = false;
  // With `prefix` set, anything after the text is accepted. An empty prefix would match every
  // output and so test nothing.
  bool holds(const std::string& s) const { return prefix ? s.starts_with(text) : s == text; }
};
// For long outputs of which a row fixes only the beginning, such as the help, whose later lines
// may change without touching the row.
Text startswith(std::string t) {
  Text x(std::move(t));
  x.prefix = true;
  return x;
}
// Used in the failure messages of Runs. The expected text is printed in quotes, so an empty one or
// a missing line feed can be seen.
std::ostream& operator<<(std::ostream& os, const Text& t) {
  return os << (t.prefix ? "text beginning with \"" : "\"") << t.text << "\"";
}

// How the row's bytes reach the command, besides as its file.
enum class Feed {
  None,   // standard input is /dev/null
  Stdin,  // standard input is the file, a regular file
  Pipe,   // standard input is a pipe that they are written into
  Fifo,   // the file is a FIFO that they are written into, as by <(...)
};

// An aggregate, filled in the order of its members. Those with defaults stand last, so most rows
// end after `err`; a row that sets a later member must also write the ones before it, which is why
// rows with a pipe spell out "data.csv" and 0644.
struct Case {
  // Serves three purposes: the test's name in gtest, the name of the row's directory, and what
  // PrintTo() prints. It must be unique and consist of letters, digits and underscores, as gtest
  // demands of parameter names.
  const char* name;
  // Without the program's name, which runcheck() puts in front.
  std::vector<std::string> args;
  // A literal converts up to its first zero byte, so a row whose data holds one must build the
  // string with an explicit length.
  std::string bytes;  // of `file` in the row's directory
  // As the rows show, 0 stands for in order, 1 for a fault, 2 for trouble with the command line or
  // a file, and 3 for records that differ between input and output.
  int status;
  Text out;
  Text err;
  // Created even when the arguments do not name it. A row about a missing file therefore still has
  // an empty data.csv beside it, which the command has no reason to mention.
  const char* file = "data.csv";
  mode_t mode = 0644;  // of `file`; without read permission, root runs the command as nobody
  // For Feed::Pipe no file is written at all, and `file` and `mode` count for nothing; they are
  // given only because they come before this member.
  Feed feed = Feed::None;
  // Written before the command starts, whichever way `bytes` travel.
  std::vector<std::pair<std::string, std::string>> others = {};  // more files: name, bytes
};

// `c` with more files in its directory.
Case alongside(Case c, std::vector<std::pair<std::string, std::string>> others) {
  // Set by name, which spares a row with several files from spelling out `file`, `mode` and `feed`
  // just to reach the last member.
  c.others = std::move(others);
  return c;
}

// Writes `bytes` into `fd` on a thread of its own, then closes it; stops
// when the reader has gone.
std::jthread feeder(int fd, const std::string& bytes) {
  // The thread takes over `fd` but only refers to `bytes`, so the string has to outlive the
  // returned jthread. Its destructor joins, which makes it enough that the string is declared
  // first or belongs to the row.
  return std::jthread([fd, &bytes] {
    // An empty text writes nothing and goes straight to the close, which the reader sees as an
    // empty input.
    for (std::size_t at = 0; at < bytes.size();) {
      // A pipe may take only part of a long text, so each round offers what is left. The call
      // blocks while the pipe is full, which is why this runs beside the command and not before
      // it.
      const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
      // A reader that has gone shows as an error here only because the test ignores SIGPIPE;
      // otherwise the signal would end the whole test program.
      if (put <= 0) break;
      // Moves past what the pipe took: after 65536 of 100000 bytes, the next call offers the
      // remaining 34464.
      at += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
}

// gtest finds this by its name and the argument's type. Without it, a failing row would be shown
// as a dump of the struct's bytes.
void PrintTo(const Case& r, std::ostream* os) { *os << r.name; }

// Needs no state of its own: each row brings its data in the parameter and gets its own directory.
class Runs : public testing::TestWithParam<Case> {};

// Lays out the row's files, hands over `bytes` in the way `feed` says, runs the command once and
// compares both streams and the status. The three ways differ only in who opens the input and in
// what has to be running while the command reads.
TEST_P(Runs, PrintAndExitAsAScriptExpects) {
  const Case& r = GetParam();
  // Created before anything is written, as the files go to paths below it.
  const std::string dir = rowdir(r.name);
  // The setting holds for the whole process from here on, and an ignored signal stays ignored
  // across fork and exec, so the command starts with SIGPIPE ignored as well.
  std::signal(SIGPIPE, SIG_IGN);  // a feeder whose reader has gone
  // The path handed to writefile() begins with the row's name and so lands in the directory just
  // made.
  for (const auto& [name, bytes] : r.others) testing_support::writefile(std::string(r.name) + "/" + name, bytes);
  // Keeps status -1 until one of the three branches assigns a result.
  Outcome o;
  // A FIFO has a name in the directory like a file, so the command opens it itself from its
  // arguments, and standard input stays /dev/null.
  if (r.feed == Feed::Fifo) {
    const std::string fifo = dir + "/" + r.file;
    // Has to exist before the writer thread and the command open it; if either came first it would
    // find no such file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO for writing blocks until somebody opens it for reading, so even the open has
    // to happen on this thread. The jthread that feeder() returns is a temporary, joined at the
    // end of the statement, so `writer` ends only when all bytes are written or the reader has
    // gone.
    std::jthread writer([&] { feeder(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC), r.bytes); });
    // Runs while `writer` waits in its open or writes. A command that refuses its arguments never
    // opens the FIFO, and the line after this one then lets the writer go.
    o = runcheck(dir, r.args);
    ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // frees a writer never read
  } else if (r.feed == Feed::Pipe) {
    // p[0] becomes the command's standard input, and p[1] belongs to the feeder, which closes it.
    int p[2];
    // Close-on-exec matters most for the write end: a command that inherited it would hold its own
    // input open, and would wait for an end that never comes.
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    // Started before the command, as the pipe holds whatever fits until someone reads. The jthread
    // is joined at the end of this block, after p[0] has been closed; a write still blocked then
    // fails instead of hanging the join.
    auto writer = feeder(p[1], r.bytes);
    // The arguments in between keep their defaults, no change of user and a pipe for standard
    // output, so that the read end can be passed as the input.
    o = runcheck(dir, r.args, false, nullptr, p[0]);
    ::close(p[0]);
  } else {
    // The name is used as it stands, so a row can create files called "-" or with a line feed or
    // an escape byte in the name.
    const std::string file = testing_support::writefile(std::string(r.name) + "/" + r.file, r.bytes);
    // Done after writing, as a file of mode 0 could no longer be opened for writing by an ordinary
    // user.
    ASSERT_EQ(::chmod(file.c_str(), r.mode), 0);
    // Opened here and not by the child, as a shell does for `< file`: the command gets a
    // descriptor of a regular file at offset 0 and no name for it.
    const int in = r.feed == Feed::Stdin ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    // The mask asks whether anybody may read: 0644 & 0444 is 0444, so the command runs as the
    // current user; mode 0 gives 0, and root then runs it as nobody, because root could read the
    // file in spite of its mode.
    o = runcheck(dir, r.args, (r.mode & 0444) == 0, nullptr, in);
    if (in >= 0) ::close(in);
  }
  // All three checks are EXPECT and not ASSERT, so a failing row shows both streams and the status
  // together, which usually tells more than the first difference alone.
  EXPECT_TRUE(r.out.holds(o.out)) << "standard output is \"" << o.out << "\", not " << r.out;
  EXPECT_TRUE(r.err.holds(o.err)) << "standard error is \"" << o.err << "\", not " << r.err;
  // Compared last, after both streams have been shown, since a status of 126, 127 or above 128 is
  // explained by neither of them.
  EXPECT_EQ(o.status, r.status);
}

// Three keys in order: field 1 text, field 3 number descending, field 2 text.
const std::vector<std::string> kThreeKeys = {"-k1", "-k3:n:d", "-k2", "data.csv"};
// Four records in order under kThreeKeys: field 1 goes A, A, A, B; within A, field 3 falls 9, 9,
// 5; and the two nines are settled by field 2, b before c. Rows append a fifth record to break one
// chosen key, which is then compared with the last one, B,a,7.
const std::string kThreeKeysBase = "A,b,9\nA,c,9\nA,a,5\nB,a,7\n";
// In order by field 3 as a number descending; not as text, nor ascending.
const std::string kTenNineTen = "x,x,10\nx,x,9\nx,x,10\n";
// The example file of docs/manual.md and the README.
const std::string kAccounts =
    "AC1001,2023-07-14,1234.56,\"Hartley, Mona\"\n"
    "AC1001,2023-07-02,99.00,\"Hartley, Mona\"\n"
    "AC1002,2023-07-15,88.10,\"Brandt, Ivo\"\n"
    "AC1002,2023-07-15,90.00,\"Brandt, Ivo\"\n";
// Descending, 10 then 9 is in order, and the second 10 is the fault, hence record 3. As text, 9
// would sort above 10 and the fault would already be at record 2, so this line also proves that
// the key was read as NUMERIC and descending.
const std::string kNumDescAt3 = "data.csv:3: out of order at key 1 (field 3, NUMERIC, descending): 10 after 9\n";

// A command line refused before any check: `message` and the pointer to --help on stderr.
Case refused(const char* name, std::vector<std::string> args, const std::string& message) {
  // The file goes behind the options under test. It exists and is in order, so only the command
  // line can be the cause of status 2.
  args.push_back("data.csv");
  // Nothing is expected on standard output, and standard error must be exactly the message and the
  // hint; a second complaint would fail the row.
  return Case{name, args, "a\n", 2, "", "quernlow-check: " + message + "\n" + kTry};
}

// Compresses in memory, so that no compressed fixture has to be kept as a file. Results can be
// joined with +, which gives one stream of several frames.
std::string packed(input::Kind kind, const std::string& text) { return testing_support::compressed(kind, text); }
std::string gz(const std::string& text) { return packed(input::Kind::Gzip, text); }
std::string zst(const std::string& text) { return packed(input::Kind::Zstd, text); }
// Takes off the last 3 bytes, so the end of the compressed data is missing while the rows still
// expect every record to be read before the error. It needs at least 3 bytes: with fewer, the
// unsigned count wraps round and nothing is cut.
std::string cut(const std::string& bytes) { return bytes.substr(0, bytes.size() - 3); }

// A line of 100 fields, h1 to h100.
const std::string kHundredFields = [] {
  std::string line;
  // The first field gets no comma before it, so the line begins "h1,h2" and holds 99 commas for
  // its 100 fields.
  for (int i = 1; i <= 100; ++i) line += (i > 1 ? ",h" : "h") + std::to_string(i);
  // The line feed makes it a whole record, so rows can put data records directly behind it.
  return line + "\n";
}();
// A header of one quoted field whose line feed stands past its 99th byte.
const std::string kLongHeader = "\"" + std::string(120, 'h') + "\ni\"\n";
// Shared by all the rows that refuse a position, whether it is 0, 101, "+1", empty or blank: they
// must all get the same words.
const std::string kPositionRange = "the field position must be a number from 1 to 100";
// Completes a message that begins with the key and the offending part, as in: invalid key '1:x':
// 'x' is none of these.
const std::string kNotAttrOrOrder = "is none of c (CHARACTER), n (NUMERIC), a (ascending), d (descending)";

// The rows, a function for every few groups of them: the compiler takes
// over a minute on one initializer of them all (its time grows much faster
// than the rows do) and seconds on these.  noinline keeps them apart.
[[gnu::noinline]] std::vector<Case> answersandkeys() {
  // A fault line names the later record and shows its text after the one before it: "a, c, b"
  // fails at record 3 as "b after c". The appended records each reach one key further: B,a,8 after
  // B,a,7 ties on key 1 and fails on the descending key 2, while B,0,7 ties on both and fails on
  // key 3. Under --all a record at fault is no base for the next: in 1, 3, 2, 1 only the 2 is
  // reported, and the last 1 starts afresh, so the count is 1.
  return {
      // In order: nothing printed, status 0
      Case{"in_order_prints_nothing", {"data.csv"}, "a\nb\nb\nc\n", 0, "", ""},
      Case{"empty_file_is_in_order", {"data.csv"}, "", 0, "", ""},
      Case{"three_keys_in_order", kThreeKeys, kThreeKeysBase + "B,b,7\nC,a,1\n", 0, "", ""},
      // The first fault, named by record and key, and status 1
      Case{"default_key_is_field_1_character_ascending", {"data.csv"}, "a\nc\nb\n", 1,
           "data.csv:3: out of order at key 1 (field 1, CHARACTER, ascending): b after c\n", ""},
      Case{"out_of_order_at_key_1", kThreeKeys, kThreeKeysBase + "A,z,1\nA,a,1\n", 1,
           "data.csv:5: out of order at key 1 (field 1, CHARACTER, ascending): A after B\n", ""},
      Case{"out_of_order_at_key_2", kThreeKeys, kThreeKeysBase + "B,a,8\n", 1,
           "data.csv:5: out of order at key 2 (field 3, NUMERIC, descending): 8 after 7\n", ""},
      Case{"out_of_order_at_key_3", kThreeKeys, kThreeKeysBase + "B,0,7\n", 1,
           "data.csv:5: out of order at key 3 (field 2, CHARACTER, ascending): 0 after a\n", ""},
      Case{"key_field_missing_is_too_short", {"-k1", "-k5:n", "data.csv"}, "a,1,2,3,4\na,1,2\n", 1,
           "data.csv:2: too short: 3 fields, key 2 needs field 5: a, 1, 2\n", ""},
      Case{"fewer_fields_than_keys_is_too_short", {"-k1", "-k1:n", "data.csv"}, "1\n", 1,
           "data.csv:1: too short: 1 field, fewer than 2 keys: 1\n", ""},
      // Every way to write a key, and options behind the file
      Case{"key_glued_to_k", {"-k3:n:d", "data.csv"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"key_after_k", {"-k", "3:n:d", "data.csv"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"key_after_equals", {"--key=3:n:d", "data.csv"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"key_after_long_option", {"--key", "3:n:d", "data.csv"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"key_letters_in_upper_case", {"-k3:N:D", "data.csv"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"options_after_the_file", {"data.csv", "-k3:n:d"}, kTenNineTen, 1, kNumDescAt3, ""},
      Case{"order_without_attribute_is_character", {"-k3:d", "data.csv"}, kTenNineTen, 1,
           "data.csv:2: out of order at key 1 (field 3, CHARACTER, descending): 9 after 10\n", ""},
      Case{"attribute_without_order_is_ascending", {"-k3:n", "data.csv"}, kTenNineTen, 1,
           "data.csv:2: out of order at key 1 (field 3, NUMERIC, ascending): 9 after 10\n", ""},
      // Records read as the window reads them
      Case{"crlf_lines_check_like_lf", {"data.csv"}, "a\r\nb\r\nb\na\r\n", 1,
           "data.csv:4: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", ""},
      Case{"quoted_comma_and_blank_stay_in_the_field", {"-k1", "-k2:n:d", "data.csv"},
           "\"Hartley, Mona\",5\n\"Hartley, Mona\",3\n\"Hartley,Mona\",4\n", 1,
           "data.csv:3: out of order at key 2 (field 2, NUMERIC, descending): 4 after 3\n", ""},
      // --all: every fault, then the count
      Case{"all_reports_every_fault_and_the_count", {"--all", "-k1:n", "-k2", "data.csv"},
           "1,a\n2,b\n1,a\n3\n4,a\n3,a\n5,a\n", 1,
           "data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending): 1 after 2\n"
           "data.csv:4: too short: 1 field, key 2 needs field 2: 3\n"
           "data.csv:6: out of order at key 1 (field 1, NUMERIC, ascending): 3 after 4\n"
           "data.csv: 7 records, 3 faults\n",
           ""},
      Case{"all_takes_a_new_base_after_a_fault", {"--all", "-k1:n", "data.csv"}, "1\n3\n2\n1\n", 1,
           "data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending): 2 after 3\n"
           "data.csv: 4 records, 1 fault\n",
           ""},
      Case{"all_on_a_file_in_order", {"data.csv", "--all"}, "a\n", 0, "data.csv: 1 record, 0 faults\n",
           ""},
      // -q: the status only
      Case{"quiet_fault", {"-q", "data.csv"}, "b\na\n", 1, "", ""},
      Case{"quiet_all", {"--quiet", "--all", "data.csv"}, "b\na\nc\nb\n", 1, "", ""},
      Case{"quiet_still_names_trouble", {"-q", "nosuch.csv"}, "", 2, "",
           "quernlow-check: nosuch.csv: No such file or directory\n"},
      // Files that cannot be checked: status 2, the reason on stderr
      Case{"missing_file", {"nosuch.csv"}, "", 2, "",
           "quernlow-check: nosuch.csv: No such file or directory\n"},
      Case{"directory", {"."}, "", 2, "", "quernlow-check: .: Is a directory\n"},
      Case{"unreadable_file", {"data.csv"}, "a\n", 2, "",
           "quernlow-check: data.csv: Permission denied\n", "data.csv", 0},
      // A regular file whose first read fails (offset 0 of a process's memory is unmapped)
      Case{"read_error", {"/proc/self/mem"}, "", 2, "",
           "quernlow-check: /proc/self/mem: read error after 0 records: Input/output error\n"},
  };
}

// The name in the output is the operand as given, and "-" where standard input is read, even if a
// named file stands behind it. A row therefore repeats the name in `args`, in `file` and in the
// expected text whenever it is not data.csv; if they disagree, the command finds no file.
[[gnu::noinline]] std::vector<Case> waysin() {
  // Record numbers run on across frames: two zstd frames of "a, b" and "c, a" fail at record 4.
  // Data cut short gives status 2 but still tells how many records came out. The format follows
  // the bytes and not the name: bzip2 data cut to 7 bytes is checked as plain text, with a warning
  // because of its .bz2 ending and status 0. The warning stays away under -q and on standard
  // input, where the command sees no name. Zero bytes after a gzip stream add no record and no
  // error.
  return {
      // Every way in: standard input named `-`, pipes, FIFOs, devices, and
      // compressed data found by its first bytes, whatever the name
      Case{"dash_is_standard_input", {"-"}, "b\na\n", 1,
           "-:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", "", "data.csv", 0644, Feed::Stdin},
      Case{"no_operand_reads_standard_input", {"-k1"}, "b\na\n", 1,
           "-:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", "", "data.csv", 0644, Feed::Pipe},
      Case{"gzip_on_a_pipe", {"--all"}, gz("a\nc\nb\n"), 1,
           "-:3: out of order at key 1 (field 1, CHARACTER, ascending): b after c\n-: 3 records, 1 fault\n", "", "data.csv",
           0644, Feed::Pipe},
      Case{"gzip_file", {"--all", "data.csv.gz"}, gz("a\nc\nb\n"), 1,
           "data.csv.gz:3: out of order at key 1 (field 1, CHARACTER, ascending): b after c\n"
           "data.csv.gz: 3 records, 1 fault\n",
           "", "data.csv.gz"},
      Case{"zstd_fault_in_a_later_frame", {"data.dat"},
           zst("a\nb\n") + zst("c\na\n"), 1, "data.dat:4: out of order at key 1 (field 1, CHARACTER, ascending): a after c\n",
           "", "data.dat"},
      Case{"xz_as_standard_input", {"-"}, packed(input::Kind::Xz, "a\nb\n"), 0, "", "", "data.xz", 0644,
           Feed::Stdin},
      Case{"bzip2_in_a_fifo", {"fifo"}, packed(input::Kind::Bzip2, "b\na\n"), 1,
           "fifo:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", "", "fifo", 0644, Feed::Fifo},
      Case{"plain_text_in_a_fifo", {"fifo"}, "a\nb\n", 0, "", "", "fifo", 0644, Feed::Fifo},
      Case{"device", {"/dev/null"}, "", 0, "", ""},
      Case{"truncated_gzip", {"data.gz"}, cut(gz("a\nb\n")), 2, "",
           "quernlow-check: data.gz: read error after 2 records: truncated gzip data\n", "data.gz"},
      Case{"truncated_zstd_on_a_pipe", {}, cut(zst("a\nb\n")), 2, "",
           "quernlow-check: -: read error after 2 records: truncated zstd data\n", "data.csv", 0644, Feed::Pipe},
      Case{"file_named_dash_as_dot_slash", {"./-"}, "b\na\n", 1,
           "./-:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", "", "-"},
      // A name that ends as a compressed format's, on bytes of another: a warning, and the answer
      Case{"bzip2_cut_inside_its_first_bytes", {"--all", "data.csv.bz2"},
           packed(input::Kind::Bzip2, "b\na\n").substr(0, 7), 0, "data.csv.bz2: 1 record, 0 faults\n",
           "quernlow-check: data.csv.bz2: warning: the name ends in .bz2, but the data is not bzip2; checked as "
           "plain text\n",
           "data.csv.bz2"},
      Case{"zstd_named_gz", {"data.gz"}, zst("b\na\n"), 1,
           "data.gz:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n",
           "quernlow-check: data.gz: warning: the name ends in .gz, but the data is not gzip; checked as zstd\n",
           "data.gz"},
      Case{"plain_text_named_xz_quietly", {"-q", "data.xz"}, "a\n", 0, "", "", "data.xz"},
      Case{"plain_text_named_zst_on_standard_input", {"-"}, "a\n", 0, "", "", "data.zst", 0644, Feed::Stdin},
      Case{"gzip_padded_with_zero_bytes", {"data.gz"}, gz("a\nb\n") + std::string(1000, '\0'), 0, "", "",
           "data.gz"},
  };
}

// Hints and warnings go to standard error and leave the status to the check itself, so these rows
// fix both streams. The row with two files proves that the hint comes once only, although the
// second file would give cause for another.
[[gnu::noinline]] std::vector<Case> delimitersandheaders() {
  // With ';' between fields, 1,5 and 1,25 and 0,5 are read as 1, 1 and 0, so record 3 is out of
  // order, and the texts are shown whole. Cut at commas, the record 1;Berg;10,50 has just two
  // fields, which explains both the fault and the hint. A header counts as record 1 but is not
  // compared: in name, b, a the fault is at record 3. In a, a, a, b, b the third a is a new base
  // after the duplicate at 2, so there are 2 faults and not 3.
  return {
      // Another delimiter: -t, --delimiter
      Case{"semicolon_file_with_decimal_commas", {"-t", ";", "-k2:n", "data.csv"}, "a;1,5\nb;1,25\nc;0,5\n", 1,
           "data.csv:3: out of order at key 1 (field 2, NUMERIC, ascending): 0,5 after 1,25\n",
           "quernlow-check: data.csv: warning: key 1 (field 2, NUMERIC) went on after its number in 3 records, of "
           "which only the number was compared; the first is record 1, \"1,5\" read as 1, then \",5\"; try "
           "--decimal-comma\n"},
      Case{"delimiter_glued_and_long", {"-t|", "data.csv", "--delimiter=|", "-k2"}, "x|b;1\nx|a;2\n", 1,
           "data.csv:2: out of order at key 1 (field 2, CHARACTER, ascending): a;2 after b;1\n", ""},
      refused("second_delimiter_refused", {"-t", "x", "-t", ";"},
              "option -t given twice, as 'x' and ';': give one delimiter"),
      Case{"tab_written_as_tab", {"-t", "tab", "-k2:n", "data.csv"}, "b\t1\na\t2\n", 0, "", ""},
      Case{"tab_written_as_backslash_t", {"--delimiter=\\t", "-k2:n", "data.csv"}, "b\t1\na\t2\n", 0, "", ""},
      Case{"tab_file_without_t_is_too_short_and_hints_at_t", {"-k2:n", "data.csv"}, "b\t1\na\t2\n", 1,
           "data.csv:1: too short: 1 field, key 1 needs field 2: b\\x091\n",
           "quernlow-check: data.csv: hint: the first record holds no ',' but tabs: try -t tab\n"},
      alongside(Case{"hint_once_for_all_files", {"--all", "-k2", "data.csv", "other.csv"}, "a;1\n", 1,
                     "data.csv:1: too short: 1 field, key 1 needs field 2: a;1\n"
                     "data.csv: 1 record, 1 fault\n"
                     "other.csv:1: too short: 1 field, key 1 needs field 2: a|1\n"
                     "other.csv: 1 record, 1 fault\n",
                     "quernlow-check: data.csv: hint: the first record holds no ',' but semicolons: try -t ';'\n"},
                {{"other.csv", "a|1\n"}}),
      Case{"semicolon_export_with_decimal_commas_hints_at_t", {"--header", "-k1:n", "-k3:n", "data.csv"},
           "id;name;amount\n1;Berg;10,50\n2;Novak;3,20\n", 1,
           "data.csv:2: too short: 2 fields, key 2 needs field 3: 1;Berg;10, 50\n",
           "quernlow-check: data.csv: hint: the first record holds more semicolons than ',': try -t ';'\n"},
      Case{"missing_key_name_in_a_semicolon_header_hints_at_t", {"--header", "-k", "Name", "data.csv"},
           "Kundennr;Name;Datum\n1;a;2\n", 2, "",
           "quernlow-check: data.csv: the header has no field \"Name\" (key 1); its fields are: "
           "\"Kundennr;Name;Datum\"\n"
           "quernlow-check: data.csv: hint: the header holds no ',' but semicolons: try -t ';'\n"},
      refused("delimiter_empty", {"-t", ""}, "the delimiter is empty: give one byte, or \\t or tab for the tab"),
      refused("delimiter_of_two_bytes", {"-t", ";;"}, "the delimiter ';;' is more than one byte"),
      refused("delimiter_of_two_utf8_bytes", {"-t", "\xC2\xA7"}, "the delimiter '\xC2\xA7' is more than one byte"),
      refused("delimiter_quote", {"-t", "\""}, "the delimiter '\"' cannot be used: a double quote turns quoting on and off"),
      refused("delimiter_blank", {"-t", " "}, "the delimiter ' ' cannot be used: blanks are removed everywhere"),
      refused("delimiter_carriage_return", {"-t", "\r"}, "the delimiter '\\r' cannot be used: carriage returns are dropped"),
      refused("delimiter_line_feed", {"-t", "\\n"}, "the delimiter '\\n' cannot be used: a line feed ends a record"),
      refused("delimiter_zero_byte", {"-t", "\\0"},
              "the delimiter '\\0' cannot be used: a zero byte ends the text of a record"),
      refused("delimiter_0x1A", {"-t", "\x1A"}, "the delimiter '\\x1A' cannot be used: 0x1A ends the input"),
      Case{"delimiter_option_without_delimiter", {"data.csv", "-t"}, "", 2, "",
           "quernlow-check: option -t (--delimiter) needs a delimiter: one byte, or \\t or tab\n" + kTry},
      // A header line, unique keys
      Case{"header_is_record_1_and_not_compared", {"--header", "data.csv"}, "name\nb\na\n", 1,
           "data.csv:3: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", ""},
      Case{"header_only", {"--header", "--all", "data.csv"}, "name\n", 0, "data.csv: 1 record, 0 faults\n", ""},
      Case{"duplicate_keys", {"-u", "-k1", "-k2:n", "data.csv"}, "a,1\na,2\na,2.0\n", 1,
           "data.csv:3: duplicate of record 2 by every key: a, 2.0 after a, 2\n", ""},
      Case{"duplicates_counted_under_all", {"--unique", "--all", "data.csv"}, "a\na\na\nb\nb\n", 1,
           "data.csv:2: duplicate of record 1 by every key: a after a\n"
           "data.csv:5: duplicate of record 4 by every key: b after b\n"
           "data.csv: 5 records, 2 faults\n",
           ""},
      Case{"tab_file_with_header_and_unique_keys", {"-t", "tab", "--header", "-u", "-k2", "--all", "data.csv"},
           "id\tname\n1\t\"Berg, Lea\"\n2\tBerg,Lea\n3\tNovak\n3\tAchter\n", 1,
           "data.csv:3: duplicate of record 2 by every key: Berg,Lea after Berg,Lea\n"
           "data.csv:5: out of order at key 1 (field 2, CHARACTER, ascending): Achter after Novak\n"
           "data.csv: 5 records, 2 faults\n",
           ""},
  };
}

// Where a name holds a line feed or an escape byte, the row gives it twice, raw in `args` and in
// `file`, and escaped in the expected text. That way one message stays one line, whatever the file
// is called.
[[gnu::noinline]] std::vector<Case> texts() {
  // A backslash in a text is itself shown as \x5c, so escapes stay unambiguous. The two keys of 99
  // x's and a last digit differ only in byte 100, past what is compared, hence a duplicate with a
  // warning. The string with a zero byte gives its length, 13, since the conversion from a literal
  // would stop at that byte; "\x1A" is split from "c" because the escape would take the c as
  // another hex digit. A warning counts only records read: with the fault at record 3, the fourth
  // is not among them.
  return {
      // What a fault line shows: the texts as compared, bytes that could
      // break the line escaped
      Case{"texts_after_blank_removal_and_quotes", {"-k1", "-k3:n:d", "data.csv"}, kAccounts, 1,
           "data.csv:4: out of order at key 2 (field 3, NUMERIC, descending): 90.00 after 88.10\n", ""},
      Case{"unprintable_bytes_and_backslashes_escaped", {"-k2", "data.csv"}, "x,b\\c\nx,\x01\xE9\t\n", 1,
           "data.csv:2: out of order at key 1 (field 2, CHARACTER, ascending): \\x01\\xe9\\x09 after b\\x5cc\n", ""},
      Case{"empty_text_as_two_quotes", {"--all", "-k2", "data.csv"}, "x,b\nx,\"\",\n\n", 1,
           "data.csv:2: out of order at key 1 (field 2, CHARACTER, ascending): \"\" after b\n"
           "data.csv:3: too short: 1 field, key 1 needs field 2: \"\"\n"
           "data.csv: 3 records, 2 faults\n",
           "quernlow-check: data.csv: warning: 1 empty line was read as a record, record 3; with --csv it is skipped\n"},
      Case{"short_record_fields_as_cut", {"-k1", "-k3:n:d", "data.csv"}, "AC1004, 2023-08-02\r\n", 1,
           "data.csv:1: too short: 2 fields, key 2 needs field 3: AC1004, 2023-08-02\n", ""},
      // A file's name shown as a text is, in every line: no name breaks a line or forges one
      Case{"name_that_would_forge_a_count_line", {"--all", "ok.csv: 2 records, 0 faults\nreal.csv"}, "a\n", 0,
           "ok.csv: 2 records, 0 faults\\x0areal.csv: 1 record, 0 faults\n", "",
           "ok.csv: 2 records, 0 faults\nreal.csv"},
      Case{"terminal_escape_in_a_name", {"\x1b[2J\\.csv"}, "b\na\n", 1,
           "\\x1b[2J\\x5c.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", "",
           "\x1b[2J\\.csv"},
      Case{"line_feed_in_a_missing_name", {"no\nsuch.csv"}, "", 2, "",
           "quernlow-check: no\\x0asuch.csv: No such file or directory\n"},
      Case{"tab_in_a_name_warned_of", {"-k1:n", "a\tb.csv"}, "x\n", 0, "",
           "quernlow-check: a\\x09b.csv: warning: key 1 (field 1, NUMERIC) held no number in 1 record, which reads "
           "as 0; the first is record 1\n",
           "a\tb.csv"},
      Case{"utf8_name_in_a_read_error", {"donn\xC3\xA9" "es.gz"}, cut(gz("a\nb\n")), 2, "",
           "quernlow-check: donn\\xc3\\xa9es.gz: read error after 2 records: truncated gzip data\n",
           "donn\xC3\xA9" "es.gz"},
      // Warnings on standard error, once per key, the status unchanged
      Case{"ids_under_a_numeric_key", {"-k1:n", "data.csv"}, "AC1003\nAC1001\nAC1002\n", 0, "",
           "quernlow-check: data.csv: warning: key 1 (field 1, NUMERIC) held no number in 3 records, which read "
           "as 0; the first is record 1\n"},
      Case{"warned_of_the_records_read_up_to_the_fault", {"-k2", "-k1:n", "data.csv"}, "x,a\n-,b\nz,a\ny,b\n", 1,
           "data.csv:3: out of order at key 1 (field 2, CHARACTER, ascending): a after b\n",
           "quernlow-check: data.csv: warning: key 2 (field 1, NUMERIC) held no number in 3 records, which read "
           "as 0; the first is record 1\n"},
      Case{"keys_equal_only_as_cut", {"-u", "data.csv"}, std::string(99, 'x') + "1\n" + std::string(99, 'x') + "2\n", 1,
           "data.csv:2: duplicate of record 1 by every key: " + std::string(99, 'x') + " after " +
               std::string(99, 'x') + "\n",
           "quernlow-check: data.csv: warning: key 1 (field 1) of records 1 and 2 compared equal in its first 99 "
           "bytes, past which it was cut and not compared\n"},
      Case{"zero_bytes_and_an_end_mark_warned_of", {"-k2", "data.csv"}, std::string("a,1\nb,2\0x\n\x1A" "c\n", 13), 0, "",
           "quernlow-check: data.csv: warning: a zero byte ended the text of 1 record before every key was cut; "
           "the first is record 2\n"
           "quernlow-check: data.csv: warning: a 0x1A byte ended the input after 2 records; the text after it was "
           "not read\n"},
      // Quoted text over lines, by the own rules: the first record at fault with its quotes open, once
      Case{"quotes_open_at_a_fault_hint_at_csv", {"--all", "-k1", "-k3", "data.csv"}, "1,\"a\nb\nc\",2\n", 1,
           "data.csv:1: too short: 2 fields, key 2 needs field 3: 1, a\n"
           "data.csv:2: too short: 1 field, key 2 needs field 3: b\n"
           "data.csv:3: too short: 1 field, key 2 needs field 3: c,2\n"
           "data.csv: 3 records, 3 faults\n",
           "quernlow-check: data.csv: hint: record 1 ends inside quotes: quoted text over several lines is read by "
           "--csv\n"},
      Case{"quotes_open_at_a_fault_in_json", {"--json", "-k1", "data.csv"}, "b,\"x\na\"\n", 1,
           "{\"file\":\"data.csv\",\"record\":2,\"fault\":\"order\",\"key\":1,\"field\":1,"
           "\"attribute\":\"character\",\"order\":\"ascending\",\"text\":[\"a\"],\"after\":[\"b\"]}\n"
           "{\"file\":\"data.csv\",\"warning\":\"open quotes\",\"record\":2,\"hint\":\"record 2 ends inside "
           "quotes: quoted text over several lines is read by --csv\"}\n"
           "{\"file\":\"data.csv\",\"records\":2,\"faults\":1,\"result\":\"out of order\",\"stopped\":true}\n",
           ""},
  };
}

// A warning alone never moves the status in these rows: where no record is out of order it stays
// 0, however odd the numbers are. With --json the same findings arrive as objects on standard
// output, and standard error must be empty.
[[gnu::noinline]] std::vector<Case> numbers() {
  // 10,50 and 10,20 both read as 10 and tie, hence status 0. With --decimal-comma, 1.234,50 must
  // be read as 1234.5, as only then is 10,20 after it a fault in ascending order. 9007199254740993
  // is 2 to the 53rd plus 1, which a double rounds to ...992; the fault between the two shows a
  // finer comparison. An empty line is a record with an empty text: in a, empty, b, empty, c
  // records 2 and 4 are faults, and each record after them starts afresh.
  return {
      // Numbers as people write them: a warning for what goes on after the number, and the options that read it
      Case{"decimal_comma_read_as_the_end_of_the_number_is_warned_of", {"-t", ";", "-k1", "-k2:n", "data.csv"},
           "a;10,50\na;10,20\n", 0, "",
           "quernlow-check: data.csv: warning: key 2 (field 2, NUMERIC) went on after its number in 2 records, of "
           "which only the number was compared; the first is record 1, \"10,50\" read as 10, then \",50\"; try "
           "--decimal-comma\n"},
      Case{"long_number_shown_as_written_where_a_double_would_round_it", {"-k1:n", "data.csv"},
           "9007199254740993 ids\n9007199254740992\n", 1,
           "data.csv:2: out of order at key 1 (field 1, NUMERIC, ascending): 9007199254740992 after "
           "9007199254740993ids\n",
           "quernlow-check: data.csv: warning: key 1 (field 1, NUMERIC) went on after its number in 1 record, of "
           "which only the number was compared; the first is record 1, \"9007199254740993ids\" read as "
           "9007199254740993, then \"ids\"\n"},
      Case{"decimal_comma_read", {"-t", ";", "-k1", "-k2:n", "--decimal-comma", "data.csv"}, "a;1.234,50\na;10,20\n",
           1, "data.csv:2: out of order at key 2 (field 2, NUMERIC, ascending): 10,20 after 1.234,50\n", ""},
      Case{"quoted_thousands_warned_of_with_both_options", {"-k1:n", "data.csv"}, "\"1,234.56\"\n\"2,000\"\n12kg\n", 0, "",
           "quernlow-check: data.csv: warning: key 1 (field 1, NUMERIC) went on after its number in 3 records, of "
           "which only the number was compared; the first is record 1, \"1,234.56\" read as 1, then \",234.56\"; "
           "try --thousands=, --quoted-numbers\n"},
      Case{"quoted_thousands_read", {"-k1:n", "--thousands=,", "--quoted-numbers", "data.csv"},
           "\"999.5\"\n\"1,234.56\"\n\"1,000\"\n", 1,
           "data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending): 1,000 after 1,234.56\n", ""},
      Case{"units_after_numbers_in_json", {"--json", "-k1:n", "data.csv"}, "5 kg\n12kg\n", 0,
           "{\"file\":\"data.csv\",\"warning\":\"more than a number\",\"key\":1,\"field\":1,\"attribute\":"
           "\"numeric\",\"order\":\"ascending\",\"records\":2,\"first\":1,\"text\":\"5kg\",\"rest\":\"kg\"}\n"
           "{\"file\":\"data.csv\",\"records\":2,\"faults\":0,\"result\":\"in order\"}\n",
           ""},
      Case{"json_hint", {"--json", "-t", ";", "-k1:n", "data.csv"}, "1,234\n", 0,
           "{\"file\":\"data.csv\",\"warning\":\"more than a number\",\"key\":1,\"field\":1,\"attribute\":"
           "\"numeric\",\"order\":\"ascending\",\"records\":1,\"first\":1,\"text\":\"1,234\",\"rest\":\",234\","
           "\"hint\":\"--decimal-comma or --thousands=,\"}\n"
           "{\"file\":\"data.csv\",\"records\":1,\"faults\":0,\"result\":\"in order\"}\n",
           ""},
      Case{"numbers_with_blanks_and_plain_decimals_are_not_warned_of", {"-k1:n", "data.csv"}, "1 000\n1000.5\n-2e3\n", 1,
           "data.csv:3: out of order at key 1 (field 1, NUMERIC, ascending): -2e3 after 1000.5\n", ""},
      refused("decimal_comma_with_commas_between_fields", {"--decimal-comma"},
              "--decimal-comma reads ',' as the decimal mark, but commas also separate the fields (the default "
              "delimiter): a number holding it is cut in two unless it stands in double quotes; give another "
              "delimiter with -t, or add --quoted-numbers when every number is quoted"),
      refused("thousands_that_is_the_delimiter", {"-t", ";", "--thousands=;"},
              "--thousands=; reads ';' as a thousands separator, but -t ';' makes it the delimiter too: a number "
              "holding it is cut in two unless it stands in double quotes; give another delimiter with -t, or add "
              "--quoted-numbers when every number is quoted"),
      refused("thousands_that_is_the_decimal_mark", {"-t", ";", "--thousands=,", "--decimal-comma"},
              "invalid --thousands ',': the thousands separator is the decimal mark"),
      refused("thousands_of_two_bytes", {"--thousands=,,"},
              "invalid --thousands ',,': give the one byte that groups the digits, as --thousands=,"),
      refused("progress_of_another_word", {"--progress=sometimes"}, "invalid --progress 'sometimes': give never, auto or always"),
      Case{"progress_always_on_a_short_check_draws_nothing", {"--progress=always", "data.csv"}, "a\nb\n", 0, "", ""},
      Case{"json_warns_too", {"--json", "data.csv"}, "a\x1A" "b\n", 0,
           "{\"file\":\"data.csv\",\"warning\":\"end mark\",\"records_before\":1}\n"
           "{\"file\":\"data.csv\",\"records\":1,\"faults\":0,\"result\":\"in order\"}\n",
           ""},
      Case{"byte_order_mark_is_no_text", {"--header", "-k", "id", "data.csv"}, "\xEF\xBB\xBFid\nb\nc\n", 0, "", ""},
      Case{"byte_order_mark_on_a_pipe", {}, "\xEF\xBB\xBF" "b\nc\n", 0, "", "", "data.csv", 0644, Feed::Pipe},
      Case{"byte_order_mark_in_gzip", {"data.gz"}, gz("\xEF\xBB\xBF" "b\nc\n"), 0, "", "", "data.gz"},
      Case{"quiet_warns_of_nothing", {"-q", "-k1:n", "data.csv"}, "AC1003\nAC1001\n", 0, "", ""},
      // Lines that end in a carriage return alone: line ends under --csv, warned of by the own rules
      Case{"carriage_return_lines_warned_of", {"data.csv"}, "c\rb\ra\r", 0, "",
           "quernlow-check: data.csv: warning: lines end in a carriage return alone: they are not line ends here, "
           "so the text up to each line feed was read as one record; --csv reads them as line ends\n"},
      Case{"carriage_return_lines_in_json", {"--json", "data.csv"}, "c\rb\r", 0,
           "{\"file\":\"data.csv\",\"warning\":\"carriage return line ends\"}\n"
           "{\"file\":\"data.csv\",\"records\":1,\"faults\":0,\"result\":\"in order\"}\n",
           ""},
      Case{"carriage_return_lines_read_by_csv_on_a_pipe", {"--csv", "--all"}, "b\rc\ra\r", 1,
           "-:3 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): a after c\n"
           "-: 3 records, 1 fault\n",
           "", "data.csv", 0644, Feed::Pipe},
      // Empty lines: records by the own rules, told of; no records under --csv
      Case{"empty_lines_warned_of", {"--all", "data.csv"}, "a\n\nb\n\r\nc\n", 1,
           "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): \"\" after a\n"
           "data.csv:4: out of order at key 1 (field 1, CHARACTER, ascending): \"\" after b\n"
           "data.csv: 5 records, 2 faults\n",
           "quernlow-check: data.csv: warning: 2 empty lines were read as records; the first is record 2; with --csv "
           "they are skipped\n"},
      Case{"empty_lines_in_json", {"--json", "-k2", "data.csv"}, "a,1\n\n", 1,
           "{\"file\":\"data.csv\",\"record\":2,\"fault\":\"short\",\"key\":1,\"field\":2,\"attribute\":\"character\","
           "\"order\":\"ascending\",\"fields\":[\"\"]}\n"
           "{\"file\":\"data.csv\",\"warning\":\"empty lines\",\"records\":1,\"first\":2}\n"
           "{\"file\":\"data.csv\",\"records\":2,\"faults\":1,\"result\":\"out of order\",\"stopped\":true}\n",
           ""},
      Case{"blank_lines_under_csv_are_no_records", {"--csv", "--header", "--all", "data.csv"}, "id\nb\n\r\nc\n\n", 0,
           "data.csv: 3 records, 0 faults\n", ""},
  };
}

[[gnu::noinline]] std::vector<Case> severalfiles() {
  // A seam follows the same rules as the inside of a file. In b, c, a the last record is at fault,
  // so the next file's first record, 0, is compared with nothing. A part with only a header is
  // passed over: the 5 in p3.csv is compared with the 10 in p1.csv. With --max-faults=2, "a" after
  // "c" is the first fault, z is the new base, y the second, and the check stops with 3 records
  // read. A file that cannot be opened breaks the sequence, so "a" after "c" across it is no
  // fault.
  return {
      // Several files: each checked in turn, the gravest status
      alongside(Case{"two_files_in_order", {"data.csv", "other.csv"}, "a\nb\n", 0, "", ""}, {{"other.csv", "c\nd\n"}}),
      alongside(Case{"each_file_reports_its_first_fault", {"data.csv", "other.csv"}, "b\na\nc\nb\n", 1,
                     "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
                     "other.csv:3: out of order at key 1 (field 1, CHARACTER, ascending): b after c\n",
                     ""},
                {{"other.csv", "a\nc\nb\n"}}),
      alongside(Case{"trouble_with_one_file_and_the_next_still_checked", {"nosuch.csv", "data.csv", "other.csv"},
                     "b\na\n", 2, "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n",
                     "quernlow-check: nosuch.csv: No such file or directory\n"},
                {{"other.csv", "a\n"}}),
      alongside(Case{"all_counts_each_file", {"--all", "data.csv", "other.csv"}, "a\n", 1,
                     "data.csv: 1 record, 0 faults\n"
                     "other.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
                     "other.csv: 2 records, 1 fault\n",
                     ""},
                {{"other.csv", "b\na\n"}}),
      Case{"dash_among_files_reads_standard_input_in_its_turn", {"data.csv", "-"}, "b\na\n", 1,
           "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
           "-:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n",
           "", "data.csv", 0644, Feed::Stdin},
      Case{"dash_twice_is_refused", {"-", "data.csv", "-"}, "a\n", 2, "",
           "quernlow-check: '-' given twice: standard input can be read only once "
           "(write './-' for a file named '-')\n"},
      // --sequence: the files one sequence, each part's first record after the last of the part before
      alongside(Case{"sequence_of_parts_in_order", {"--sequence", "p1.csv", "p2.csv", "p3.csv"}, "", 0, "", ""},
                {{"p1.csv", "a\nb\n"}, {"p2.csv", "b\nc\n"}, {"p3.csv", "d\n"}}),
      alongside(Case{"sequence_finds_parts_swapped", {"--sequence", "-k1", "b.csv", "a.csv"}, "", 1,
                     "a.csv:1: out of order at key 1 (field 1, CHARACTER, ascending): AC1001 after AC1009 "
                     "(after the last record of b.csv)\n",
                     ""},
                {{"a.csv", "AC1001\nAC1002\n"}, {"b.csv", "AC1008\nAC1009\n"}}),
      alongside(Case{"parts_swapped_pass_without_sequence", {"b.csv", "a.csv"}, "", 0, "", ""},
                {{"a.csv", "AC1001\nAC1002\n"}, {"b.csv", "AC1008\nAC1009\n"}}),
      alongside(Case{"sequence_passes_over_an_empty_part_and_each_header", {"--sequence", "--header", "--all", "-k2:n",
                                                                            "p1.csv", "p2.csv", "p3.csv"},
                     "", 1,
                     "p1.csv: 3 records, 0 faults\n"
                     "p2.csv: 1 record, 0 faults\n"
                     "p3.csv:2: out of order at key 1 (field 2, NUMERIC, ascending): 5 after 10 (after the last "
                     "record of p1.csv)\n"
                     "p3.csv:4: out of order at key 1 (field 2, NUMERIC, ascending): 1 after 7\n"
                     "p3.csv: 4 records, 2 faults\n",
                     ""},
                {{"p1.csv", "id,n\na,9\nb,10\n"}, {"p2.csv", "id,n\n"}, {"p3.csv", "id,n\nc,5\nd,7\ne,1\n"}}),
      alongside(Case{"sequence_unique_across_the_seam", {"--sequence", "-u", "p1.csv", "p2.csv"}, "", 1,
                     "p2.csv:1: duplicate of the last record of p1.csv by every key: b after b\n", ""},
                {{"p1.csv", "a\nb\n"}, {"p2.csv", "b\nc\n"}}),
      alongside(Case{"sequence_stops_at_the_seam_without_all", {"--sequence", "p1.csv", "p2.csv", "p3.csv"}, "", 1,
                     "p2.csv:1: out of order at key 1 (field 1, CHARACTER, ascending): a after c (after the last "
                     "record of p1.csv)\n",
                     ""},
                {{"p1.csv", "b\nc\n"}, {"p2.csv", "a\nz\ny\n"}, {"p3.csv", "a\n"}}),
      alongside(Case{"sequence_with_max_faults", {"--sequence", "--max-faults=2", "p1.csv", "p2.csv"}, "", 1,
                     "p1.csv: 2 records, 0 faults\n"
                     "p2.csv:1: out of order at key 1 (field 1, CHARACTER, ascending): a after c (after the last "
                     "record of p1.csv)\n"
                     "p2.csv:3: out of order at key 1 (field 1, CHARACTER, ascending): y after z\n"
                     "p2.csv: stopped after 2 faults, 3 records read\n",
                     ""},
                {{"p1.csv", "b\nc\n"}, {"p2.csv", "a\nz\ny\nx\nw\n"}}),
      alongside(Case{"sequence_short_last_record_compares_nothing", {"--sequence", "--all", "-k2", "p1.csv", "p2.csv"},
                     "", 1,
                     "p1.csv:2: too short: 1 field, key 1 needs field 2: x\n"
                     "p1.csv: 2 records, 1 fault\n"
                     "p2.csv: 1 record, 0 faults\n",
                     ""},
                {{"p1.csv", "x,z\nx\n"}, {"p2.csv", "x,a\n"}}),
      // After a fault the next record is a new starting point, at a seam as within a file
      alongside(Case{"sequence_last_record_at_fault_is_no_base", {"--sequence", "--all", "A.csv", "B.csv"}, "", 1,
                     "A.csv:3: out of order at key 1 (field 1, CHARACTER, ascending): a after c\n"
                     "A.csv: 3 records, 1 fault\n"
                     "B.csv: 2 records, 0 faults\n",
                     ""},
                {{"A.csv", "b\nc\na\n"}, {"B.csv", "0\nd\n"}}),
      alongside(Case{"sequence_seam_fault_on_a_lone_record_is_no_base", {"--sequence", "--all", "p1.csv", "p2.csv",
                                                                         "p3.csv"},
                     "", 1,
                     "p1.csv: 2 records, 0 faults\n"
                     "p2.csv:1: out of order at key 1 (field 1, CHARACTER, ascending): a after c (after the last "
                     "record of p1.csv)\n"
                     "p2.csv: 1 record, 1 fault\n"
                     "p3.csv: 1 record, 0 faults\n",
                     ""},
                {{"p1.csv", "b\nc\n"}, {"p2.csv", "a\n"}, {"p3.csv", "0\n"}}),
      alongside(Case{"sequence_trouble_breaks_it", {"--sequence", "p1.csv", "nosuch.csv", "p2.csv"}, "", 2, "",
                     "quernlow-check: nosuch.csv: No such file or directory\n"},
                {{"p1.csv", "c\n"}, {"p2.csv", "a\n"}}),
      // --max-faults: as --all, up to a limit
      Case{"max_faults_stops_and_says_so", {"--max-faults", "1", "data.csv"}, "b\na\nc\nb\n", 1,
           "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
           "data.csv: stopped after 1 fault, 2 records read\n",
           ""},
      Case{"max_faults_not_reached_counts_as_all", {"--max-faults=5", "data.csv"}, "b\na\nc\nb\n", 1,
           "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
           "data.csv:4: out of order at key 1 (field 1, CHARACTER, ascending): b after c\n"
           "data.csv: 4 records, 2 faults\n",
           ""},
      refused("max_faults_zero", {"--max-faults=0"}, "invalid --max-faults '0': give a number of faults from 1 up"),
      // --json: JSON Lines in place of the text
      Case{"json_order_fault_and_summary", {"--json", "-k1", "-k2:n:d", "data.csv"}, "a,2\nb,1\nb,3\n", 1,
           "{\"file\":\"data.csv\",\"record\":3,\"fault\":\"order\",\"key\":2,\"field\":2,\"attribute\":"
           "\"numeric\",\"order\":\"descending\",\"text\":[\"b\",\"3\"],\"after\":[\"b\",\"1\"]}\n"
           "{\"file\":\"data.csv\",\"records\":3,\"faults\":1,\"result\":\"out of order\",\"stopped\":true}\n",
           ""},
      Case{"json_short_duplicate_warning_and_bytes", {"--json", "--all", "-u", "-k1", "-k2:n", "data.csv"},
           "\xC3\xA9\\,x\n\xC3\xA9\\,x\n\xFF\n", 1,
           "{\"file\":\"data.csv\",\"record\":2,\"fault\":\"duplicate\",\"key\":2,\"field\":2,\"attribute\":"
           "\"numeric\",\"order\":\"ascending\",\"text\":[\"\xC3\xA9\\\\\",\"x\"],\"after\":[\"\xC3\xA9\\\\\",\"x\"]}\n"
           "{\"file\":\"data.csv\",\"record\":3,\"fault\":\"short\",\"key\":2,\"field\":2,\"attribute\":"
           "\"numeric\",\"order\":\"ascending\",\"fields\":[\"\\\\xff\"]}\n"
           "{\"file\":\"data.csv\",\"warning\":\"no number\",\"key\":2,\"field\":2,\"attribute\":\"numeric\","
           "\"order\":\"ascending\",\"records\":2,\"first\":1}\n"
           "{\"file\":\"data.csv\",\"records\":3,\"faults\":2,\"result\":\"out of order\"}\n",
           ""},
      alongside(Case{"json_seam_and_trouble", {"--json", "--sequence", "b.csv", "a.csv", "nosuch.csv"}, "", 2,
                     "{\"file\":\"b.csv\",\"records\":1,\"faults\":0,\"result\":\"in order\"}\n"
                     "{\"file\":\"a.csv\",\"record\":1,\"fault\":\"order\",\"key\":1,\"field\":1,\"attribute\":"
                     "\"character\",\"order\":\"ascending\",\"text\":[\"a\"],\"after\":[\"b\"],\"after_file\":\"b.csv\"}\n"
                     "{\"file\":\"a.csv\",\"records\":1,\"faults\":1,\"result\":\"out of order\",\"stopped\":true}\n"
                     "{\"file\":\"nosuch.csv\",\"records\":0,\"faults\":0,\"result\":\"cannot be read\",\"error\":"
                     "\"No such file or directory\"}\n",
                     ""},
                {{"a.csv", "a\n"}, {"b.csv", "b\n"}}),
  };
}

// The rules differ from the default ones in what a record and a text are, so several rows use data
// that would give another answer without --csv. Both the record number and its first line are
// printed, even where the two agree.
[[gnu::noinline]] std::vector<Case> standardcsv() {
  return {
      // --csv: the standard rules of CSV; every fault line gives the line its record starts on
      Case{"csv_quoted_line_feeds_in_a_sorted_file", {"--csv", "--header", "-k1:n", "data.csv"},
           "id,note\n1,\"call back\nafter 5\"\n2,x\n", 0, "", ""},
      Case{"csv_fault_after_a_record_over_two_lines", {"--csv", "-k2", "data.csv"}, "a,\"x\ny\"\nb,z\nc,y\n", 1,
           "data.csv:3 (line 4): out of order at key 1 (field 2, CHARACTER, ascending): y after z\n", ""},
      Case{"csv_line_given_where_it_is_the_record_number", {"--csv", "data.csv"}, "b\na\n", 1,
           "data.csv:2 (line 2): out of order at key 1 (field 1, CHARACTER, ascending): a after b\n", ""},
      Case{"csv_blanks_are_text", {"--csv", "-u", "data.csv"}, "New York\nNewYork\n", 0, "", ""},
      Case{"csv_another_delimiter_inside_quotes_is_text", {"--csv", "-t", ";", "-k2", "data.csv"},
           "a;\"x;y\"\nb;x\n", 1,
           "data.csv:2 (line 2): out of order at key 1 (field 2, CHARACTER, ascending): x after x;y\n", ""},
      Case{"csv_doubled_quote_is_one_quote", {"--csv", "-k2", "data.csv"}, "1,\"b\"\"\"\n2,b\n", 1,
           "data.csv:2 (line 2): out of order at key 1 (field 2, CHARACTER, ascending): b after b\\x22\n", ""},
      Case{"csv_carriage_return_dropped_only_before_the_line_feed", {"--csv", "data.csv"}, "a\r\nb\rc\r\nb\r\n", 1,
           "data.csv:3 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): b after b\\x0dc\n", ""},
      Case{"csv_keys_compared_whole", {"--csv", "-u", "data.csv"},
           std::string(150, 'x') + "1\n" + std::string(150, 'x') + "0\n", 1,
           "data.csv:2 (line 2): out of order at key 1 (field 1, CHARACTER, ascending): " + std::string(150, 'x') +
               "0 after " + std::string(150, 'x') + "1\n",
           ""},
      Case{"csv_short_record_over_two_lines_and_max_faults", {"--csv", "--max-faults=1", "-k2", "data.csv"},
           "a,1\n\"b\nc\"\n", 1,
           "data.csv:2 (line 2): too short: 1 field, key 1 needs field 2: b\\x0ac\n"
           "data.csv: stopped after 1 fault, 2 records read\n",
           ""},
      Case{"csv_open_quote_is_a_fault_that_ends_the_check", {"--csv", "--all", "data.csv"}, "a\nc\nb\n\"d\ne\n", 1,
           "data.csv:3 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): b after c\n"
           "data.csv:4 (line 4): a quote opened here is never closed\n"
           "data.csv: 4 records, 2 faults\n",
           ""},
      Case{"csv_open_quote_quietly", {"-q", "--csv", "data.csv"}, "a\n\"b\n", 1, "", ""},
      Case{"csv_json_gives_the_line", {"--json", "--csv", "--all", "data.csv"}, "a,\"1\n2\"\nb\nA\n", 1,
           "{\"file\":\"data.csv\",\"record\":3,\"line\":4,\"fault\":\"order\",\"key\":1,\"field\":1,\"attribute\":"
           "\"character\",\"order\":\"ascending\",\"text\":[\"A\"],\"after\":[\"b\"]}\n"
           "{\"file\":\"data.csv\",\"records\":3,\"line\":4,\"faults\":1,\"result\":\"out of order\"}\n",
           ""},
      Case{"csv_json_open_quote", {"--json", "--csv", "data.csv"}, "a\n\"b\n", 1,
           "{\"file\":\"data.csv\",\"record\":2,\"line\":2,\"fault\":\"open quote\"}\n"
           "{\"file\":\"data.csv\",\"records\":2,\"line\":2,\"faults\":1,\"result\":\"open quote\"}\n",
           ""},
      Case{"csv_warnings_give_the_line", {"--csv", "-k2:n", "data.csv"}, "\"a\nb\",0\nc,x\nd,2y\n", 0, "",
           "quernlow-check: data.csv: warning: key 1 (field 2, NUMERIC) held no number in 1 record, which reads as "
           "0; the first is record 2 (line 3)\n"
           "quernlow-check: data.csv: warning: key 1 (field 2, NUMERIC) went on after its number in 1 record, of "
           "which only the number was compared; the first is record 3 (line 4), \"2y\" read as 2, then \"y\"\n"},
      Case{"csv_json_warnings_give_the_line", {"--json", "--csv", "-k2:n", "data.csv"}, "\"a\nb\",0\nc,x\nd,2y\n", 0,
           "{\"file\":\"data.csv\",\"warning\":\"no number\",\"key\":1,\"field\":2,\"attribute\":\"numeric\","
           "\"order\":\"ascending\",\"records\":1,\"first\":2,\"line\":3}\n"
           "{\"file\":\"data.csv\",\"warning\":\"more than a number\",\"key\":1,\"field\":2,\"attribute\":"
           "\"numeric\",\"order\":\"ascending\",\"records\":1,\"first\":3,\"line\":4,\"text\":\"2y\",\"rest\":\"y\"}\n"
           "{\"file\":\"data.csv\",\"records\":3,\"line\":4,\"faults\":0,\"result\":\"in order\"}\n",
           ""},
      Case{"csv_header_name_keeps_its_blanks", {"--csv", "--header", "-k", "Order Date:n", "data.csv"},
           "id,Order Date\na,3\nb,2\n", 1,
           "data.csv:3 (line 3): out of order at key 1 (Order Date, field 2, NUMERIC, ascending): 2 after 3\n", ""},
      Case{"csv_gzip_on_a_pipe", {"--csv"}, gz("\"b\nx\"\na\n"), 1,
           "-:2 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): a after b\\x0ax\n", "", "data.csv",
           0644, Feed::Pipe},
      alongside(Case{"csv_seam_after_a_header_over_two_lines", {"--csv", "--sequence", "--header", "p1.csv", "p2.csv"},
                     "", 1,
                     "p2.csv:2 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): a after b (after the "
                     "last record of p1.csv)\n",
                     ""},
                {{"p1.csv", "\"h\ni\"\nb\n"}, {"p2.csv", "\"h\ni\"\na\n"}}),
      alongside(Case{"csv_seam_after_a_header_with_a_line_feed_past_byte_99",
                     {"--csv", "--sequence", "--header", "p1.csv", "p2.csv"}, "", 1,
                     "p2.csv:2 (line 3): out of order at key 1 (field 1, CHARACTER, ascending): a after b (after the "
                     "last record of p1.csv)\n",
                     ""},
                {{"p1.csv", kLongHeader + "b\n"}, {"p2.csv", kLongHeader + "a\n"}}),
      alongside(Case{"csv_seam_after_a_header_of_100_fields", {"--csv", "--sequence", "--header", "p1.csv", "p2.csv"},
                     "", 1,
                     "p2.csv:2 (line 2): out of order at key 1 (field 1, CHARACTER, ascending): a after b (after the "
                     "last record of p1.csv)\n",
                     ""},
                {{"p1.csv", kHundredFields + "b\n"}, {"p2.csv", kHundredFields + "a\n"}}),
  };
}

// Refusals must come before any file is read, so most of these rows expect nothing but a message.
// A name that the header lacks, or holds twice, can be found out only from the file; those
// messages begin with the file's name and come without the pointer to --help.
[[gnu::noinline]] std::vector<Case> commandlines() {
  // Under the default rules blanks are removed from the header as from any text, so the key "Order
  // Date" is found and shown as OrderDate. In the first row the header is record 1, so 3 and 4 are
  // records 2 and 3, and descending, 4 after 3 is a fault at record 3. An empty file has no header
  // to search, and passes with status 0. Arguments are taken in their order: -h before a bad key
  // still prints the help and gives 0, and --version ignores the operands behind it.
  return {
      // Keys named by the header's fields
      Case{"key_named_by_the_header", {"--header", "-k", "Order Date:n:d", "-k1", "data.csv"},
           "id, Order Date\na,3\nb,4\n", 1,
           "data.csv:3: out of order at key 1 (OrderDate, field 2, NUMERIC, descending): 4 after 3\n", ""},
      Case{"key_named_by_the_header_in_json_and_its_warnings", {"--json", "--header", "-k1", "-k", "Betrag:n", "data.csv"},
           "id,Betrag\na,x\na,2\na,1\n", 1,
           "{\"file\":\"data.csv\",\"record\":4,\"fault\":\"order\",\"key\":2,\"column\":\"Betrag\",\"field\":2,"
           "\"attribute\":\"numeric\",\"order\":\"ascending\",\"text\":[\"a\",\"1\"],\"after\":[\"a\",\"2\"]}\n"
           "{\"file\":\"data.csv\",\"warning\":\"no number\",\"key\":2,\"column\":\"Betrag\",\"field\":2,"
           "\"attribute\":\"numeric\",\"order\":\"ascending\",\"records\":1,\"first\":2}\n"
           "{\"file\":\"data.csv\",\"records\":4,\"faults\":1,\"result\":\"out of order\",\"stopped\":true}\n",
           ""},
      Case{"key_named_by_the_header_in_a_warning", {"--header", "-k", "Betrag:n", "data.csv"}, "id,Betrag\na,x\n", 0, "",
           "quernlow-check: data.csv: warning: key 1 (Betrag, field 2, NUMERIC) held no number in 1 record, which reads "
           "as 0; the first is record 2\n"},
      Case{"key_name_missing_lists_the_header", {"--header", "-k", "price", "data.csv"}, "id,\"na me\",cost\na,b,c\n", 2,
           "", "quernlow-check: data.csv: the header has no field \"price\" (key 1); its fields are: \"id\", \"name\", "
               "\"cost\"\n"},
      Case{"key_name_twice_in_the_header", {"--header", "-kid", "data.csv"}, "id,id\na,b\n", 2, "",
           "quernlow-check: data.csv: the header has more than one field \"id\" (key 1); its fields are: \"id\", "
           "\"id\"\n"},
      alongside(Case{"sequence_headers_must_agree", {"--sequence", "--header", "-kid", "p1.csv", "p2.csv"}, "", 2, "",
                     "quernlow-check: p2.csv: the header names the keys' fields at other positions than the header of "
                     "p1.csv\n"},
                {{"p1.csv", "id,x\na,b\n"}, {"p2.csv", "x,id\nb,c\n"}}),
      alongside(Case{"sequence_headers_agree_across_an_empty_file", {"--sequence", "--header", "-kid", "p0.csv",
                                                                     "p1.csv", "p2.csv"},
                     "", 1,
                     "p2.csv:2: out of order at key 1 (id, field 2, CHARACTER, ascending): a after b (after the last "
                     "record of p1.csv)\n",
                     ""},
                {{"p0.csv", ""}, {"p1.csv", "x,id\n1,b\n"}, {"p2.csv", "x,id\n2,a\n"}}),
      Case{"key_named_in_a_header_of_100_fields_never_checks_by_another_key", {"--header", "-k", "h1", "data.csv"},
           kHundredFields + kHundredFields, 2, "",
           "quernlow-check: data.csv: the header has 100 fields or more: give keys by position\n"},
      refused("key_name_without_header", {"-kid"}, "the key 'id' names a field: that needs --header, or give its position"),
      refused("key_name_without_header_quoted_as_given", {"-k", " Order Date :n"},
              "the key ' Order Date ' names a field: that needs --header, or give its position"),
      Case{"key_position_with_blanks_around_it", {"-k", " 2 :n", "data.csv"}, "b,10\na,9\n", 1,
           "data.csv:2: out of order at key 1 (field 2, NUMERIC, ascending): 9 after 10\n", ""},
      refused("key_of_blanks_alone", {"-k", "  :n"}, "invalid key '  :n': " + kPositionRange),
      Case{"key_named_by_a_header_with_crlf_line_ends", {"--header", "-k", "price:n", "data.csv"},
           "id,price\r\na,1\r\nb,2\r\n", 0, "", ""},
      Case{"key_named_in_an_empty_file", {"--header", "-k", "price:n", "data.csv"}, "", 0, "", ""},
      // The keys as `sort` writes them, refused with ours
      refused("sort_key_1_1", {"-k1,1"}, "invalid key '1,1': write it -k1; a key is POS[:c|n][:a|d], one field each"),
      refused("sort_key_2n", {"-k2n"}, "invalid key '2n': write it -k2:n; a key is POS[:c|n][:a|d], one field each"),
      refused("sort_key_2_2n", {"-k2,2n"}, "invalid key '2,2n': write it -k2:n; a key is POS[:c|n][:a|d], one field each"),
      refused("sort_n_beside_a_key", {"-k", "2", "-n"}, "invalid option -- 'n': a key says it, as -k2:n"),
      // Bad command lines: status 2, what is wrong, and where to look
      refused("key_field_0", {"-k0"}, "invalid key '0': " + kPositionRange),
      refused("key_field_101", {"-k101"}, "invalid key '101': " + kPositionRange),
      refused("key_field_not_a_number", {"-k", "+1"}, "invalid key '+1': " + kPositionRange),
      refused("key_empty", {"--key="}, "invalid key '': " + kPositionRange),
      refused("key_attribute_x", {"-k1:x"}, "invalid key '1:x': 'x' " + kNotAttrOrOrder),
      refused("key_attribute_as_a_word", {"-k1:num"}, "invalid key '1:num': 'num' " + kNotAttrOrOrder),
      refused("key_order_z", {"-k1:c:z"}, "invalid key '1:c:z': 'z' is neither a (ascending) nor d (descending)"),
      refused("key_order_before_attribute", {"-k1:d:n"},
              "invalid key '1:d:n': nothing may follow the order; a key is POS[:c|n][:a|d]"),
      refused("eleven_keys", {"-k1", "-k2", "-k3", "-k4", "-k5", "-k6", "-k7", "-k8", "-k9", "-k10", "-k11"},
              "too many keys: at most 10"),
      refused("unknown_short_option", {"-qx"}, "invalid option -- 'x'"),
      refused("unknown_long_option", {"--bogus"}, "unrecognized option '--bogus'"),
      Case{"key_option_without_key", {"data.csv", "-k"}, "", 2, "",
           "quernlow-check: option -k (--key) needs a key: POS[:c|n][:a|d]\n" + kTry},
      refused("argument_to_all", {"--all=yes"}, "option '--all' takes no argument"),
      // Help and version: stdout, status 0, before anything that follows
      Case{"help", {"--help"}, "", 0, startswith("Usage: quernlow-check [OPTION]... [FILE]...\n"), ""},
      Case{"help_short_before_a_bad_key", {"-h", "-k0"}, "", 0, startswith("Usage: quernlow-check [OPTION]"),
           ""},
      Case{"version", {"--version", "a", "b"}, "", 0,
           "quernlow-check " QUERNLOW_VERSION "\nReads plain text, and gzip, zstd, xz, bzip2 data, from files and streams.\n",
           ""},
  };
}

// Empty keys placed as databases place nulls, and as the empty text or 0
// without --nulls.
[[gnu::noinline]] std::vector<Case> nulls() {
  // "First" and "last" mean the place in the file, whatever the direction of the key: descending
  // with --nulls=first, an empty key at the start is fine, and one after x is a fault. Empty keys
  // tie with each other, so b and a with empty fields are settled by the next key. Without the
  // option an empty number is 0, so -5 after it is a fault and a warning is given; with
  // --nulls=first the same step is in order. In the escape rows each backslash for the command is
  // written twice for C++.
  return {
      Case{"nulls_first_stand_before_negative_numbers", {"--nulls=first", "-k2:n", "data.csv"}, "a,\nb,\nc,-5\nd,3\n",
           0, "", ""},
      Case{"nulls_first_stand_before_every_value_of_a_descending_key", {"--nulls=first", "-k2:d", "data.csv"},
           "a,\nb,y\nc,x\nd,\n", 1,
           "data.csv:4: out of order at key 1 (field 2, CHARACTER, descending): \"\" after x\n", ""},
      Case{"nulls_last_stand_after_every_value_of_an_ascending_key", {"--nulls=last", "-k2:n", "data.csv"},
           "a,-5\nb,3\nc,\nd,1\n", 1,
           "data.csv:4: out of order at key 1 (field 2, NUMERIC, ascending): 1 after \"\"\n", ""},
      Case{"nulls_equal_each_other_so_the_next_key_decides", {"--nulls=last", "-k2", "-k1", "data.csv"}, "b,\na,\n", 1,
           "data.csv:2: out of order at key 2 (field 1, CHARACTER, ascending): a after b\n", ""},
      Case{"nulls_of_blanks_and_quotes_are_empty", {"--nulls=first", "-k2:n", "data.csv"}, "a, \nb,\"\"\nc,-5\n", 0,
           "", ""},
      Case{"nulls_by_the_csv_rules_quoted_or_not", {"--csv", "--nulls=last", "-k2:n:d", "data.csv"},
           "a,5\nb,\"\"\nc,\n", 0, "", ""},
      Case{"an_empty_number_without_nulls_is_0", {"-k2:n", "data.csv"}, "a,\nb,-5\n", 1,
           "data.csv:2: out of order at key 1 (field 2, NUMERIC, ascending): -5 after \"\"\n",
           "quernlow-check: data.csv: warning: key 1 (field 2, NUMERIC) held no number in 1 record, which reads as 0; the "
           "first is record 1\n"},
      refused("nulls_of_another_word", {"--nulls=low"}, "invalid --nulls 'low': give first or last"),
      // Quotes escaped by a backslash inside quotes, as Spark writes them
      Case{"escaped_quotes_as_spark_writes_them", {"--csv", "--escape=\\", "--all", "-k2", "data.csv"},
           "1,\"say \\\"hi\\\"\"\n2,\"say \\\"ho\\\", then go\"\n3,say\n", 1,
           "data.csv:3 (line 3): out of order at key 1 (field 2, CHARACTER, ascending): say after say \\x22ho\\x22, then "
           "go\ndata.csv: 3 records, 1 fault\n",
           ""},
      Case{"escape_written_twice_is_the_backslash", {"--csv", "--escape=\\\\", "-k1", "data.csv"}, "\"a\\\"\"\n\"a\\\\\"\n",
           0, "", ""},
      refused("escape_without_csv", {"--escape=\\"},
              "invalid --escape '\\': an escape byte is read only by the standard rules of CSV: add --csv"),
      refused("escape_that_is_the_quote", {"--csv", "--escape=\""},
              "invalid --escape '\"': a doubled quote is already one quote of text"),
      refused("escape_of_two_bytes", {"--csv", "--escape=ab"}, "invalid --escape 'ab': give one byte, as --escape='\\'"),
  };
}

// The records' count and checksum: the records a, b and c, in any order
// and with any line ends, sum to kAbc.
const std::string kAbc = "ca605f6caa28ca79";
// Begins the output of rows whose data starts with b, a. The count line still follows it there,
// since a checksum needs every record and the reading goes on past the fault.
const std::string kOrderBA = "data.csv:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n";

// The expected sums are fixed numbers, so a change in how a record is hashed fails these rows;
// sums that users have stored would stop matching as well. Status 3 stands for records that
// differ, and it replaces the 1 of an order fault found in the same run.
[[gnu::noinline]] std::vector<Case> checksums() {
  // The sum of several files is the sum of their checksums: 3e203dd2636ed25e for a and b plus
  // 8c40219a46b9f81b for c gives ca605f6caa28ca79, which is kAbc. Addition does not depend on
  // order, so sorted and unsorted data agree, and the line end is not part of a record. A header
  // is left out of the sum but not out of the check's count: four records read, three summed. A
  // file that breaks off gets no checksum, and the total then says so instead of giving a partial
  // one.
  return {
      Case{"checksum_beside_the_check", {"--checksum", "data.csv"}, "a\nb\nc\n", 0,
           "data.csv: 3 records, 0 faults, checksum " + kAbc + "\n", ""},
      // Without --all the check stops at its first fault, the sum reads on to the end.
      Case{"checksum_reads_on_past_the_first_fault", {"--checksum", "data.csv"}, "b\na\nc\n", 1,
           kOrderBA + "data.csv: 3 records, 1 fault, checksum " + kAbc + "\n", ""},
      Case{"checksum_of_a_gzip_stream_past_its_first_fault", {"--checksum", "-"}, gz("b\r\na\r\nc\r\n"), 1,
           "-:2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n"
           "-: 3 records, 1 fault, checksum " + kAbc + "\n",
           "", "data.csv", 0644, Feed::Pipe},
      Case{"checksum_only_of_unsorted_input_passes_the_header", {"--checksum-only", "--header", "data.csv"},
           "name\nc\nb\na\n", 0, "data.csv: 3 records, checksum " + kAbc + "\n", ""},
      Case{"checksum_only_takes_no_keys", {"--checksum-only", "-k2", "data.csv"}, "a\n", 2, "",
           "quernlow-check: --checksum-only compares no keys: give no -k, -u, --all, --max-faults or --sequence\n" + kTry},
      alongside(Case{"checksum_totals_several_files", {"--checksum", "--sequence", "p1.csv", "p2.csv"}, "", 0,
                     "p1.csv: 2 records, 0 faults, checksum 3e203dd2636ed25e\n"
                     "p2.csv: 1 record, 0 faults, checksum 8c40219a46b9f81b\n"
                     "total: 3 records, checksum " + kAbc + "\n",
                     ""},
                {{"p1.csv", "a\nb\n"}, {"p2.csv", "c\n"}}),
      alongside(Case{"same_records_as_an_unsorted_input", {"data.csv", "--same-records-as=in.csv"}, "a\nb\nc\n", 0,
                     "data.csv: 3 records, 0 faults, checksum " + kAbc + "\n"
                     "same records: 3 records, checksum " + kAbc + "\n",
                     ""},
                {{"in.csv", "c\r\na\r\nb"}}),
      // A difference of records is told whatever the order, and its status comes over a fault's.
      alongside(Case{"different_records_over_an_order_fault", {"data.csv", "--same-records-as=in.csv"}, "b\na\n", 3,
                     kOrderBA + "data.csv: 2 records, 1 fault, checksum " + std::string("3e203dd2636ed25e") + "\n"
                     "different records: input 3 records, checksum " + kAbc +
                         "; output 2 records, checksum 3e203dd2636ed25e\n",
                     ""},
                {{"in.csv", "c\na\nb\n"}}),
      // Trouble wins, and an input not read whole is compared with nothing.
      Case{"an_input_that_cannot_be_read_is_no_difference", {"data.csv", "--same-records-as=none.csv"}, "a\n", 2,
           "data.csv: 1 record, 0 faults, checksum e6c632b61e964e1f\n"
           "records not compared: none.csv was not read to its end\n",
           "quernlow-check: none.csv: No such file or directory\n"},
      alongside(Case{"a_read_error_prints_no_checksum", {"--checksum", "data.csv", "cut.gz"}, "a\nb\nc\n", 2,
                     "data.csv: 3 records, 0 faults, checksum " + kAbc + "\n"
                     "total: no checksum: 1 file not read to its end\n",
                     "quernlow-check: cut.gz: read error after 3 records: truncated gzip data\n"},
                {{"cut.gz", cut(gz("a\nb\nc\n"))}}),
      Case{"checksum_in_json", {"--checksum", "--json", "--header", "data.csv"}, "h\na\nb\nc\n", 0,
           "{\"file\":\"data.csv\",\"records\":4,\"faults\":0,\"result\":\"in order\",\"checksum_records\":3,"
           "\"checksum\":\"" + kAbc + "\"}\n",
           ""},
  };
}

// Every row, group by group.
std::vector<Case> rows() {
  // Collects copies of all groups; the generator below needs one container.
  std::vector<Case> all;
  // A group left out of this list compiles but none of its rows run, so a new function has to be
  // added here. All groups have the same signature, which lets the braces form a list of function
  // pointers.
  for (const auto group :
       {answersandkeys, waysin, delimitersandheaders, texts, numbers, severalfiles, standardcsv, nulls, commandlines,
        checksums}) {
    // Called through the pointer, one group at a time, so each long initializer stays in its own
    // function.
    const std::vector<Case> some = group();
    // Appended at the end, so the tests are registered in the order of the list above and, within
    // a group, in the order of its rows.
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

// Each row becomes a test named after itself, such as
// Command/Runs.PrintAndExitAsAScriptExpects/gzip_file, which can be picked with --gtest_filter.
// Without the lambda the rows would carry numbers, and these would shift whenever a row is added.
INSTANTIATE_TEST_SUITE_P(Command, Runs, testing::ValuesIn(rows()),
                         [](const auto& row) { return std::string(row.param.name); });

// What is neither a file nor a stream is refused before it is opened.
// Each row of the reading options' table is an option of the command, as
// its help lists it, and with a missing argument it is refused in its own words.
TEST(Command, EveryReadingOptionOfTheTableIsAnOptionTheHelpLists) {
  // One run serves the whole loop. No files are needed, so the shared temporary directory will do.
  const Outcome help = runcheck(testing_support::tempdir(), {"--help"});
  // Walks the table that the command itself is built with, so an option added there is tested here
  // without a new row.
  for (const cli::ReadingOption& o : cli::kReadingOptions) {
    // The name is passed to the message because the loop goes on after a failure and has to say
    // which option it was.
    EXPECT_NE(help.out.find(std::string("--") + o.name), std::string::npos) << o.name;
    // A switch takes no argument, so there is none to leave out, and the rest of the loop does not
    // apply.
    if (o.kind == cli::ReadingOption::Switch) continue;
    // The option is the last argument, so nothing follows that could be taken for its value.
    const Outcome missing = runcheck(testing_support::tempdir(), {std::string("--") + o.name});
    EXPECT_EQ(missing.status, cli::EXIT_TROUBLE) << o.name;
    // Only the first line is compared, as the pointer to --help may follow it. The expected words
    // come from the same function and table entry, not from a copy in the test.
    EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')), "quernlow-check: " + cli::needswords(o)) << o.name;
  }
}

// Needs no run of the command: cli::whyunreadable() is called in the test program, once for a path
// that it must refuse and once for one that it must accept.
TEST(Command, ASocketIsNotAFileOrAStream) {
  // The socket file appears at this path when bind() succeeds, so nothing may exist there before.
  const std::string path = testing_support::tempdir() + "/socket";
  // Zeroed, so no stray bytes stand behind the path that is copied in.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A socket path has a small fixed size. The strict comparison leaves room for the terminating
  // zero, and it has to stand before the strcpy(), which checks nothing. With a very long
  // temporary directory the test fails here instead of writing past the array.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  // No listen() or connect() follows, as the name in the file system is all the test needs.
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Creates the socket file; without it the next check would be about a missing file instead.
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  // The result is the reason as shown to the user.
  EXPECT_EQ(cli::whyunreadable(path.c_str()), "not a file or a stream");
  // An empty reason means that the path may be opened. A character device passes, so the refusal
  // above is not simply about everything that is no regular file.
  EXPECT_EQ(cli::whyunreadable("/dev/null"), "");
  ::close(s);
}

// A fault list that cannot be written is trouble, not a clean "faults found".
// A check that takes more than a second keeps the line on standard error
// (a pipe here, so only with --progress=always) and clears it at the end.
TEST(Command, ProgressLineOnALongCheck) {
  // The input has to arrive in two parts with a pause between them, which a file cannot do, so the
  // command reads from a pipe.
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  // The check publishes how far it has come every 4096 records.
  std::string first;
  // 5000 records of 2 bytes are 10000 bytes, or 9.8 KiB (10000 / 1024 = 9.77), and they pass the
  // mark of 4096 records once but not twice. The progress text expected below rests on both
  // numbers.
  for (int i = 0; i < 5000; ++i) first += "a\n";
  // `first` is declared before the thread and thus outlives it; the descriptor is copied, and the
  // thread closes it. That close is what ends the command's input.
  std::jthread writer([fd = p[1], &first] {
    // One call has to put all of it into the pipe, so that the command has the 10000 bytes before
    // the pause begins. If it does not, the rest is skipped and the checks below fail.
    if (::write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size())) {
      // Keeps the check waiting well beyond the second after which the line is drawn, with some
      // room for a slow machine.
      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
      // Sorts after the a's, so the file stays in order and the status remains 0.
      if (::write(fd, "b\n", 2) != 2) std::abort();
    }
    ::close(fd);
  });
  // Reads by the name "-", which is the name the progress line must show.
  const Outcome o = runcheck(rowdir("progress_line"), {"--progress=always", "-"}, false, nullptr, p[0]);
  ::close(p[0]);
  // Progress is shown beside the answer and must not change it.
  EXPECT_EQ(o.status, 0);
  // The line belongs on standard error alone, so a script that reads standard output sees no trace
  // of it.
  EXPECT_EQ(o.out, "");
  // The carriage return puts the cursor at the start of the line, so each update overwrites the
  // one before. What follows the record count depends on time, so only the beginning is compared.
  EXPECT_TRUE(o.err.starts_with("\r-: 9.8 KiB, 4096 records, ")) << o.err;
  // A carriage return and the terminal's "erase to end of line" must come last, so the next output
  // or the prompt starts on an empty line.
  EXPECT_TRUE(o.err.ends_with("\r\033[K")) << o.err;
}

// Status 1 would tell a script that the whole fault list had been delivered. On a full disk it was
// not, so the write error has to outrank the fault.
TEST(Command, WriteErrorOnStandardOutputIsTrouble) {
  const std::string dir = rowdir("write_error");
  // Has to be out of order: a file in order prints nothing by default, so there would be no write
  // that could fail.
  testing_support::writefile("write_error/data.csv", "b\na\n");
  // /dev/full accepts being opened and fails each write with "No space left on device". The pipe
  // for standard output stays unused, so only standard error and the status are checked.
  const Outcome o = runcheck(dir, {"data.csv"}, false, "/dev/full");
  EXPECT_EQ(o.err, "quernlow-check: write error: No space left on device\n");
  EXPECT_EQ(o.status, 2);
}

// The same, when a parent left SIGPIPE ignored and the reader went away:
// the check stops at the first fault line that cannot be written, reading
// no further into the file.
TEST(Command, StopsAtTheFirstFaultLineThatCannotBeWritten) {
  // The check is called directly here instead of through the executable, because the test has to
  // watch which parts of the file are read.
  std::string bytes;
  // 400000 records, 800000 bytes. After each fault the next b is a new base, so faults come all
  // the way through and there is something to write from the very beginning.
  for (int i = 0; i < 200000; ++i) bytes += "b\na\n";  // a fault every other record
  const std::string file = testing_support::writefile("many-faults.csv", bytes);
  // Filled by hand with what the command line would otherwise give.
  cli::Options options;
  // Counts from 0, so this is field 1; the message expected in the threads test below shows it as
  // "key 1 (field 1, CHARACTER, ascending)".
  options.description.key(0);
  // Without this the check would end at its first fault anyway, and the test would prove nothing
  // about the failed write.
  options.all = true;
  options.files = {file};
  engine::Checker checker(engine::Checker::kDefaultBlock, engine::bestsimd(), {.part = 0});
  // The highest offset that any read has asked for, which shows how far into the file the check
  // went.
  unsigned long long readto = 0;
  // Takes the place of the checker's own read function and passes each call on unchanged, so the
  // check behaves as usual while being watched. The lambda refers to `readto`, which therefore has
  // to live as long as the checker reads.
  checker.setread([&](int fd, void* into, std::size_t n, unsigned long long at) {
    // Counts what was asked for, not what was returned, so it can only overstate how far the check
    // read.
    readto = std::max(readto, at + n);
    return input::readat(fd, into, n, at);
  });
  // Opening succeeds; the failure comes when stdio passes its buffer on to the device.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Takes the error message without mixing it into the test program's own output; its text is not
  // compared here.
  std::FILE* err = std::tmpfile();
  // Faults were found as well, but an output that could not be written decides the status.
  EXPECT_EQ(cli::check(options, checker, full, err), cli::EXIT_TROUBLE);
  // Tells something only while the file is larger than one block: a check that carried on would
  // ask for bytes beyond this bound.
  EXPECT_LE(readto, engine::Checker::kDefaultBlock);  // the first block only
  std::fclose(full);
  std::fclose(err);
}

// Several big files, each out of order in the first of its parts while
// the parts further on are still being read on their threads: each file's
// check ends, its threads with it, before its descriptor is closed and the
// next file opened (run under ThreadSanitizer too).
TEST(Command, EndsEachFilesThreadsBeforeClosingIt) {
  // The fault is at record 2, at the very front, so the answer is known while nearly the whole
  // file is still unread.
  std::string bytes = "b\na\n";
  // Adds 40000 lines of 8 bytes each, about 320000 bytes, many times the 4096 given to the checker
  // below, so plenty of parts remain after the fault. The numbers all have seven digits and so
  // ascend as text too.
  for (int i = 0; i < 40000; ++i) bytes += std::to_string(1000000 + i) + "\n";
  cli::Options options;
  options.description.key(0);
  // Several files are needed because open() hands out the lowest free descriptor: the next file is
  // likely to get the number just closed, and a thread left over from the file before would read
  // from the wrong one.
  for (const char* name : {"parts1.csv", "parts2.csv", "parts3.csv", "parts4.csv"})
    options.files.push_back(testing_support::writefile(name, bytes));
  // Small sizes split even these modest files into many parts, so reading is still under way when
  // the first fault turns up.
  engine::Checker checker(4096, engine::bestsimd(), {.part = 4096, .most = 4, .onestream = {}});
  // Temporary files stand in for the two streams; they can be read back and vanish when closed.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // One status for the whole list of files; each of them has a fault and none has trouble.
  EXPECT_EQ(cli::check(options, checker, out, err), cli::EXIT_FAULT);
  // The stream stands at the end of what was written, so it has to go back before it can be read.
  std::rewind(out);
  // `all` is not set, so each file gives one line, and the lines must come in the order of the
  // files.
  for (const std::string& file : options.files) {
    // Holds the file's full path and the message. A line longer than 299 bytes, from a very deep
    // temporary directory, would arrive cut and fail the comparison.
    char line[300] = {};
    // ASSERT, because without a line there is nothing to compare, and the loop would only repeat
    // the same failure.
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    // Record 2 in every file: the parts further on must not add to the answer or change it.
    EXPECT_EQ(std::string(line), file + ":2: out of order at key 1 (field 1, CHARACTER, ascending): a after b\n");
  }
  // The stream has not been rewound, so position 0 means that nothing was ever written to it.
  EXPECT_EQ(std::ftell(err), 0);
  std::fclose(out);
  std::fclose(err);
}

// A read error names its reason after the records read before it.
TEST(Command, ReadErrorSaysWhy) {
  // Three records of 2 bytes, so offset 4 lies exactly between b and c.
  const std::string file = testing_support::writefile("fails.csv", "a\nb\nc\n");
  cli::Options options;
  options.description.key(0);
  options.files = {file};
  // Blocks of 2 bytes make the checker come back for each record, so the failure arrives after
  // records have been accepted and not with the first read.
  engine::Checker checker(2);
  // Errors are returned as the negative errno value. The return type is spelled out so that every
  // result is a long, whichever branch it comes from.
  checker.setread([](int fd, void* into, std::size_t n, unsigned long long at) -> long {
    // Everything from offset 4 on fails, and reads that begin earlier are cut so as not to cross
    // it: one at offset 2 for 100 bytes gets 4 - 2 = 2. The comparison comes first, so the
    // subtraction cannot wrap below 0.
    return at >= 4 ? -EIO : input::readat(fd, into, std::min<std::size_t>(n, 4 - at), at);
  });
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // The records read were in order, but a file not read to its end gives no answer, so the status
  // is trouble and not success.
  EXPECT_EQ(cli::check(options, checker, out, err), cli::EXIT_TROUBLE);
  // Only the error stream is read back, as the message is expected there.
  std::rewind(err);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  // a and b came through before the failure, hence 2 records. The reason at the end is the
  // system's text for EIO, the code that the read function returned.
  EXPECT_EQ(std::string(line), "quernlow-check: " + file + ": read error after 2 records: Input/output error\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace

namespace {

// Several files checked at once print exactly what one after another
// prints, in the same order, whatever each holds: many faults (more than a
// file checked ahead keeps waiting), none, trouble, an empty file, a seam.
TEST(Command, SeveralFilesAtOnceAsOneAfterAnother) {
  // All runs share this directory, as they only read from it.
  const std::string dir = rowdir("at_once");
  // Two contents of opposite kinds: `many` is short but gives a great deal of output, `big` takes
  // longer to read and gives nearly none.
  std::string many, big;
  // 6000 records with 3000 faults: each a follows a b, and the next b starts afresh.
  for (int i = 0; i < 3000; ++i) many += "b,1\na,2\n";
  // 200000 records in order. Starting at 100000 keeps every number at six digits, so their order
  // as text is the same as their order as numbers.
  for (int i = 0; i < 200000; ++i) big += std::to_string(100000 + i) + ",x\n";
  // The big file comes first, so files behind it can finish sooner and their output has to wait
  // its turn. 6.csv has a single fault, in its last record: "1" after "299999" as text. 3.csv is
  // empty, so a sequence has to carry on across it.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"1.csv", big}, {"2.csv", many}, {"3.csv", ""}, {"4.csv", "0,z\n9,y\n"}, {"6.csv", big + "1,x\n"}, {"7.csv", many}};
  for (const auto& [name, bytes] : files) testing_support::writefile("at_once/" + name, bytes);
  // 5.csv is named but was not written: it is the file with trouble, in the middle of the list,
  // and the reason why every run ends with 2.
  const std::vector<std::string> names = {"1.csv", "2.csv", "3.csv", "4.csv", "5.csv", "6.csv", "7.csv"};
  // The last set is empty, the default check that stops at each file's first fault. A limit of 300
  // lies well below the 3000 faults of one file, so that run also stops in the middle of a file.
  // The first element names its type because the type of the list is deduced from it.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--all"}, {"--sequence", "--all"}, {"--json", "--sequence", "--max-faults=300"}, {}}) {
    // Both command lines begin with the same options, so the number of jobs is their only
    // difference.
    std::vector<std::string> one = options, three = options;
    // The run that sets the expected output: one file after another.
    one.push_back("--jobs=1");
    // Fewer jobs than the seven files, so some of them have to wait for others to finish.
    three.push_back("--jobs=3");
    one.insert(one.end(), names.begin(), names.end());
    three.insert(three.end(), names.begin(), names.end());
    // The two runs follow each other and do not compete, so any difference comes from the number
    // of jobs.
    const Outcome a = runcheck(dir, one), b = runcheck(dir, three);
    // Checked against a fixed value too, so that two runs failing in the same wrong way would not
    // count as agreement.
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(b.status, a.status);
    // The message about 5.csv has to be the same as well, with nothing added by the files checked
    // beside it.
    EXPECT_EQ(b.err, a.err);
    // Compared by hand, since EXPECT_EQ would print both outputs, thousands of lines each, when
    // they differ. The sizes and the options are enough to run the case again.
    EXPECT_TRUE(b.out == a.out) << "output of " << b.out.size() << " bytes at once, " << a.out.size()
                                << " one after another, with " << testing::PrintToString(options);
  }
}

}  // namespace
