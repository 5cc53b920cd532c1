// The check commands: EXIT, INPUT-FILE, EXECUTE, CONTINUE.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "Unit1.h"
#include "seqcheck.h"

namespace {

// printf-style formatting into a fixed buffer, as every message here is short.
template <class... Args>
std::string format(const char* fmt, Args... args) {
  char msgarea[400];
  std::snprintf(msgarea, sizeof msgarea, fmt, args...);
  return msgarea;
}

// The message for what EXECUTE's check answered.
std::string startmessage(int code, long long records, int position) {
  switch (code) {
    case SEQ_COMPLETED: return "PROCESS COMPLETED WITH NO ERROR";
    case SEQ_OPEN_ERROR: return "Input-FIle open error";
    case SEQ_SHORT: return format("ERROR: RECORD=%lld recoad length too short", records);
    case SEQ_ORDER: return format("ERROR: RECORD=%lld key-position=%d", records, position);
    case SEQ_READ_ERROR: return format("ERROR: RECORD=%lld Input-File read error", records);
    case SEQ_OPEN_QUOTE: return format("ERROR: RECORD=%lld quote never closed", records);
    default: return "ERROR: invalid key definition";
  }
}

// The message for what CONTINUE's check answered: one text for every failure.
std::string continuemessage(int code, long long records, int position) {
  if (code == SEQ_COMPLETED) return "PROCESS COMPLETED";
  return format("ERROR CODE=%d RECORD=%lld ERROR position=%d", code, records, position);
}

// How far a check has come, as read from its progress at one moment.
struct Reading {
  long long records;
  unsigned long long bytes, size;
  friend bool operator==(const Reading&, const Reading&) = default;
};

Reading readprogress(const engine::Progress& p) {
  return {p.records.load(std::memory_order_relaxed), p.bytes.load(std::memory_order_relaxed),
          p.size.load(std::memory_order_relaxed)};
}

// "RECORDS=n (p%)": the records read so far and the share of the file read,
// in whole percent; without the share when the file's size is unknown.  A
// file that grew during the check is read past its size at the start: 100%.
std::string progresstext(const Reading& r) {
  if (r.size == 0) return format("RECORDS=%lld", r.records);
  const int share = r.bytes >= r.size ? 100 : static_cast<int>(100.0 * static_cast<double>(r.bytes) /
                                                                 static_cast<double>(r.size));
  return format("RECORDS=%lld (%d%%)", r.records, share);
}

// Runs the window's check on the path in Label1 with the key table and the
// reading options as they stand.  The check runs on a thread of its own: meanwhile the window
// repaints and Label3 shows how far it has come, ten times a second, while
// the buttons, radio buttons and edit boxes show disabled and user input is
// dropped.  Then Label3 shows the count and the box the message, and the
// controls come back once the box is dismissed.  A close request during the
// check stops it and closes the window, with no message.
void runcheck(TForm1& form, int mode) {
  const std::string in = form.Label1->Caption();  // whole, however long
  // The check reads the keys and options on its own thread: it gets a copy.
  const engine::Description description = form.CheckDescription();

  const CheckEngine engine = form.Engine;
  // A start shows nothing until the check has reset its progress: until then
  // it holds the end of the check before, and opening a file may take a while.
  const Reading before = readprogress(*engine.progress);
  bool moved = mode != SEQ_START;
  auto tick = [&] {
    const Reading now = readprogress(*engine.progress);
    moved = moved || now != before;
    if (moved) form.Label3->SetCaption(progresstext(now));
  };

  if (mode == SEQ_START) form.Label4->SetCaption("");
  SeqResult result{};
  TBusy busy;
  try {
    const TBusy::Outcome outcome = busy.Run(
        [&] { result = engine.run(in.c_str(), mode, description); }, tick,
        std::chrono::milliseconds(100), engine.stop);
    if (outcome == TBusy::Outcome::Stopped) return;  // the window closes as `busy` goes
  } catch (...) {
    // Shown in the error box here, while the controls are still disabled.
    const std::exception_ptr failure = std::current_exception();
    Dispatch([&] { std::rethrow_exception(failure); });
    return;
  }
  // Under the standard rules a record may span lines: the line it starts on too.
  if (description.rules == engine::Rules::Standard && engine.line && result.code != SEQ_OPEN_ERROR &&
      result.code != SEQ_BAD_KEYS)
    form.Label3->SetCaption(format("RECORDS=%lld LINE=%lld", result.records, engine.line()));
  else
    form.Label3->SetCaption(format("RECORDS=%lld", result.records));
  form.Label4->SetCaption(engine.explain ? engine.explain(in.c_str(), mode, description, result) : std::string());
  ShowMessage(mode == SEQ_START ? startmessage(result.code, result.records, result.position)
                                : continuemessage(result.code, result.records, result.position));
}  // the controls come back here, once the box is dismissed

}  // namespace

void TForm1::Button1Click(TObject*) { Close(); }

// A file chosen ends the check under way, so that CONTINUE never goes on in
// one file under another's name: it has nothing to continue until EXECUTE.
void TForm1::Button2Click(TObject*) {
  if (!OpenDialog1->Execute()) return;
  SetInputPath(OpenDialog1->FileName());
  Engine.end();
  ShowColumnNames();
}

void TForm1::Button4Click(TObject*) { runcheck(*this, SEQ_START); }

void TForm1::Button3Click(TObject*) { runcheck(*this, SEQ_CONTINUE); }
