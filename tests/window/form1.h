// A new main window for each test, as in a program just started: it owns
// its key table and its check, so no test sees the keys or the check of
// another.
#pragma once

#include "Unit1.h"

inline TForm1* NewForm1() {
  return Form1 = new TForm1(Application);
}

inline void DeleteForm1() {
  delete Form1;
  Form1 = nullptr;
}
