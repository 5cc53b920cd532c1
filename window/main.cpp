// The program's entry: build the window, run until it closes, exit code 0.
#include "Unit1.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
