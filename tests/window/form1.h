// A new main window for each test.  Its constructor puts the key table back
// into its initial state, so no test sees the keys of another.
#pragma once

#include "Unit1.h"

inline TForm1* NewForm1() { return Form1 = new TForm1(Application); }

inline void DeleteForm1() {
  delete Form1;
  Form1 = nullptr;
}
