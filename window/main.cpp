// The program's entry: read the command line, build the window, run until it
// closes, exit code 0.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QtGlobal>

#include "Unit1.h"
#include "startup.h"

namespace {

// The toolkit's messages while the application object is made, held back:
// one that finds no display ends the program with a fatal message about
// reinstalling it and an abort.  The program says plainly why instead, and
// exits with 2; a start that works passes the messages on as they came.
// The toolkit's hook takes no context, so what it holds lives here, for the
// construction only.
std::vector<std::string>* heldback = nullptr;

void holdback(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(NoDisplayText(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))
                   .c_str(),
               stderr);
    std::fflush(stderr);
    std::_Exit(2);
  }
  if (heldback != nullptr) heldback->push_back(qFormatLogMessage(type, context, message).toStdString());
}

// Makes the application object, with the toolkit's messages held back by
// holdback() while it starts.
std::unique_ptr<TApplication> startapplication(int& argc, char** argv) {
  std::vector<std::string> held;
  heldback = &held;
  const QtMessageHandler before = qInstallMessageHandler(holdback);
  auto application = std::make_unique<TApplication>(argc, argv);
  qInstallMessageHandler(before);
  heldback = nullptr;
  for (const std::string& m : held) std::fprintf(stderr, "%s\n", m.c_str());
  return application;
}

}  // namespace

// --help and --version are answered, and a command line is refused, before
// the application object is made, so that they need no display.  A refused
// command line ends the program with 2 and a message on standard error,
// before any window opens.
// With no display to open the window on, it says so and exits with 2.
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
  const auto application = startapplication(argc, argv);  // takes the toolkit's own options out of argv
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
