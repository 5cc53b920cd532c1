// The program's entry: read the command line, build the window, run until it
// closes, exit code 0.
#include <cstdio>

#include "Unit1.h"
#include "startup.h"

// --help and --version are answered, and a command line is refused, before
// the application object is made, so that they need no display.  A refused
// command line ends the program with 2 and a message on standard error,
// before any window opens.
// An exception during start-up is shown in the error box, as one from a
// button would be; the exit code is 0 either way.
int main(int argc, char* argv[]) {
  auto refuse = [](const Startup& s) {
    std::fprintf(stderr, "quernlow: %s\nTry 'quernlow --help' for more information.\n", s.error.c_str());
    return 2;
  };
  const Startup early = ReadStartup(argc, argv, ToolkitOptions::Left);
  if (early.action == Startup::Help || early.action == Startup::Version) {
    std::fputs((early.action == Startup::Help ? HelpText() : VersionText()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  if (early.action == Startup::Refused) return refuse(early);
  TApplication application(argc, argv);  // takes the toolkit's own options out of argv
  const Startup start = ReadStartup(argc, argv);
  if (start.action == Startup::Refused) return refuse(start);
  Dispatch([&] {
    Application->Initialize();
    Application->CreateForm(Form1);
    if (!start.path.empty()) Form1->SetInputPath(start.path);
    Application->Run();
  });
  return 0;
}
