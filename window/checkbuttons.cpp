// The check commands: EXIT, INPUT-FILE, EXECUTE, CONTINUE.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "Unit1.h"
#include "keytable.h"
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

// Runs the window's check on the path in Label1 with the key table as it
// stands.  The check runs on a thread of its own: meanwhile the window
// repaints and Label3 shows how far it has come, ten times a second, while
// user input is dropped and a close request waits until the message box has
// been dismissed.  Then Label3 shows the count and the box the message.
void runcheck(TForm1& form, int mode) {
  const std::string in = form.Label1->Caption();  // whole, however long
  // The check reads the key table on its own thread: it gets a copy.
  const int nkeys = keyctr;
  std::array<int, SEQ_MAX_KEYS> ptrs{}, attrs{}, orders{};
  std::copy_n(keyptr, SEQ_MAX_KEYS, ptrs.begin());
  std::copy_n(attr, SEQ_MAX_KEYS, attrs.begin());
  std::copy_n(order, SEQ_MAX_KEYS, orders.begin());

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

  SeqResult result{};
  TBusy busy;
  try {
    busy.Run([&] { result = engine.run(in.c_str(), mode, nkeys, ptrs.data(), attrs.data(), orders.data()); },
             tick, std::chrono::milliseconds(100));
  } catch (...) {
    // Shown in the error box here, while a close request is still held, so
    // that the box comes before the window closes.
    const std::exception_ptr failure = std::current_exception();
    Dispatch([&] { std::rethrow_exception(failure); });
    return;
  }
  form.Label3->SetCaption(format("RECORDS=%lld", result.records));
  ShowMessage(mode == SEQ_START ? startmessage(result.code, result.records, result.position)
                                : continuemessage(result.code, result.records, result.position));
}  // a close request held back during the check is carried out here

}  // namespace

void TForm1::Button1Click(TObject*) { Close(); }

void TForm1::Button2Click(TObject*) {
  if (OpenDialog1->Execute()) Label1->SetCaption(OpenDialog1->FileName());
}

void TForm1::Button4Click(TObject*) { runcheck(*this, SEQ_START); }

void TForm1::Button3Click(TObject*) { runcheck(*this, SEQ_CONTINUE); }
