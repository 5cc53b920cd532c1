// The check commands: EXIT, INPUT-FILE, EXECUTE, CONTINUE.
#include <QCursor>
#include <QGuiApplication>
#include <cstdio>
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

// Runs the engine on the path in Label1 with the key table as it stands,
// under the busy cursor; shows the count in Label3, then the message.
void runcheck(TForm1& form, int mode) {
  const std::string in = form.Label1->Caption();  // whole, however long
  long long records = 0;
  int position = 0;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  const int code = seqcheck(in.c_str(), mode, keyctr, keyptr, attr, order, &records, &position);
  QGuiApplication::restoreOverrideCursor();
  form.Label3->SetCaption(format("RECORDS=%lld", records));
  ShowMessage(mode == SEQ_START ? startmessage(code, records, position)
                             : continuemessage(code, records, position));
}

}  // namespace

void TForm1::Button1Click(TObject*) { Close(); }

void TForm1::Button2Click(TObject*) {
  if (OpenDialog1->Execute()) Label1->SetCaption(OpenDialog1->FileName());
}

void TForm1::Button4Click(TObject*) { runcheck(*this, SEQ_START); }

void TForm1::Button3Click(TObject*) { runcheck(*this, SEQ_CONTINUE); }
