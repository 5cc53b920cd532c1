// A new main window for each test, as in a program just started.  Its
// constructor puts the key table back into its initial state, and the check
// state behind seqcheck() is reset, so no test sees the keys or the check of
// another.
#pragma once

#include "Unit1.h"
#include "checker.h"

inline TForm1* NewForm1() {
  engine::programchecker().reset();
  return Form1 = new TForm1(Application);
}

inline void DeleteForm1() {
  delete Form1;
  Form1 = nullptr;
}
