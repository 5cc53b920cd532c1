// The check commands: EXIT, INPUT-FILE, EXECUTE, CONTINUE.
#include "Unit1.h"

void TForm1::Button1Click(TObject*) { Close(); }

void TForm1::Button2Click(TObject*) {}

void TForm1::Button4Click(TObject*) {}

void TForm1::Button3Click(TObject*) {}
