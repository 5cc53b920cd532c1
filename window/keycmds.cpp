// The key commands: ENTER, ADD Key, DEL Key.
#include "Unit1.h"

void TForm1::Button5Click(TObject*) {}

void TForm1::Button6Click(TObject*) {}

void TForm1::Button7Click(TObject*) {}
