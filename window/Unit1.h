// The main window: every control of the program and the seven commands.
#pragma once

#include <functional>
#include <string>

#include "checker.h"
#include "description.h"
#include "forms.h"
#include "keytable.h"

// The check that EXECUTE and CONTINUE run on a thread of their own, with the
// path and mode of seqcheck() and the Description of the keys and reading
// options, the progress it publishes while it runs, and the two ways in
// which the window ends a check.  The window's runs the form's own Checker;
// a test may put a check of its own making in its place.  Every member is
// set.
struct CheckEngine {
  std::function<SeqResult(const char* path, int mode, const engine::Description& d)> run;
  const engine::Progress* progress;
  // Called on the window's thread while `run` runs on its own, when the
  // window is closed: makes that run return soon, with an answer that the
  // window does not show (the window's: Checker::cancel, SEQ_CANCELLED).
  // Waits for nothing.
  std::function<void()> stop;
  // Called between runs, when another file or reading option is chosen: ends the check under
  // way, so that a continue answers as one with no check started does.
  // Waits for the engine's own threads, which end at their next read.
  std::function<void()> end;
  // Called on the window's thread after `run` has returned `r` for `path`,
  // `mode` and `d`: the line that tells what that run compared where it
  // stopped (compared.h).  Empty: nothing to tell.
  std::function<std::string(const char* path, int mode, const engine::Description& d, const SeqResult& r)> explain;
  // Called on the window's thread after `run` has returned: the line on
  // which the record it answered with starts (engine::Checker::line()),
  // shown beside the record count under the standard CSV rules, where a
  // record may span lines.  Empty: no line is shown.
  std::function<long long()> line = {};
};

class TForm1 : public TForm {
 public:
  TButton* Button1;  // EXIT
  TButton* Button2;  // INPUT-FILE
  TOpenDialog* OpenDialog1;
  TLabel* Label1;  // the input path
  TButton* Button4;  // EXECUTE
  TLabel* Label5;  // the title
  TLabel* Label7;
  TEdit* Edit1;  // key number
  TLabel* Label6;
  TEdit* Edit2;  // key position
  TRadioGroup* RadioGroup1;  // attribute: CHARACTER, NUMERIC
  TRadioGroup* RadioGroup2;  // order: ASCENDING, DECENDING
  TButton* Button5;  // ENTER
  TButton* Button6;  // ADD Key
  TLabel* Label10;  // Label10..Label19: keys 1 to 10
  TLabel* Label11;
  TLabel* Label12;
  TLabel* Label13;
  TLabel* Label14;
  TLabel* Label15;
  TLabel* Label16;
  TLabel* Label17;
  TLabel* Label18;
  TLabel* Label19;
  TLabel* Label3;  // record count of the last check
  TLabel* Label4;  // what the last check compared where it stopped, its surprises, or why the file did not open
  TButton* Button3;  // CONTINUE
  TButton* Button7;  // DEL Key
  TRadioGroup* RadioGroup3;  // delimiter: COMMA, SEMICOLON, TAB, BAR
  TCheckBox* CheckBox1;  // the file's first line is a header
  TCheckBox* CheckBox2;  // NUMERIC keys have a decimal comma (engine::kCommaDecimal)
  TCheckBox* CheckBox3;  // read by the standard CSV rules (engine::Rules::Standard)
  TCheckBox* CheckBox4;  // under the standard rules, a backslash inside quotes makes the next byte text
  TRadioGroup* RadioGroup4;  // empty keys: AS VALUES, FIRST, LAST (engine::Nulls)
  KeyTable Keys;  // the keys that ENTER, ADD Key and DEL Key define
  engine::Checker Check;  // the window's check, which Engine runs
  CheckEngine Engine;  // what EXECUTE and CONTINUE run

  // Builds the window from its form description, with the key table in its
  // initial state and no check started.
  explicit TForm1(TComponent* Owner);

  // Makes `path` the input path shown beside INPUT-FILE; a name that ends
  // in .tsv or .tab selects the TAB delimiter, any other leaves the choice
  // as it is.  Ends nothing: the callers that need it end the check.
  void SetInputPath(const std::string& path);
  // What the next EXECUTE or CONTINUE checks: the keys of the key table,
  // the delimiter chosen, whether the first line is a header, whether
  // NUMERIC keys have a decimal comma, whether the file is read by the
  // standard CSV rules, with a backslash as their escape byte (ESCAPE \,
  // which only they read), and where empty keys stand (NULLS).
  engine::Description CheckDescription() const;
  // While HEADER is on, shows after each key's label the name of its
  // field as the input file's first line gives it, "Key2=4 NUMERIC
  // DECENDING  (Betrag)", read by the delimiter and rules chosen; with
  // HEADER off, or no such name, the label as the key commands made it.
  void ShowColumnNames();

  void Button1Click(TObject* Sender);  // EXIT
  void Button2Click(TObject* Sender);  // INPUT-FILE
  void Button3Click(TObject* Sender);  // CONTINUE
  void Button4Click(TObject* Sender);  // EXECUTE
  void Button5Click(TObject* Sender);  // ENTER
  void Button6Click(TObject* Sender);  // ADD Key
  void Button7Click(TObject* Sender);  // DEL Key
  void RadioGroup3Click(TObject* Sender);  // a delimiter chosen
  void CheckBox1Click(TObject* Sender);  // HEADER turned on or off
  void CheckBox2Click(TObject* Sender);  // DECIMAL , turned on or off
  void CheckBox3Click(TObject* Sender);  // STANDARD CSV turned on or off
  void CheckBox4Click(TObject* Sender);  // ESCAPE \ turned on or off
  void RadioGroup4Click(TObject* Sender);  // a place of empty keys chosen
};

extern TForm1* Form1;
