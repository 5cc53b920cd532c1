// The program's entry: build the window, run until it closes, exit code 0.
#include "Unit1.h"

// An exception during start-up is shown in the error box, as one from a
// button would be; the exit code is 0 either way.
int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  Dispatch([] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
  return 0;
}
