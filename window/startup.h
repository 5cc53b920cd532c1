// The program's command line: `quernlow [FILE]`, `quernlow --help`,
// `quernlow --version`.  The standard library only, no Qt: --help and
// --version are answered before the application object, which needs a
// display, is made.
#pragma once

#include <string>

struct Startup {
  enum Action {
    Window,   // open the window, with `path` as the input path unless it is empty
    Help,     // print HelpText() and exit with 0
    Version,  // print VersionText() and exit with 0
    Refused,  // print `error` and a hint on standard error and exit with 2
  } action;
  std::string path;
  std::string error;
};

// Reads the arguments after the program's name, argv[1] to argv[argc - 1].
// Outcomes, in this order:
//   - Help for -h or --help, Version for --version, whichever comes first
//     before a `--`, whatever else is given;
//   - Refused for any other argument that begins with '-' and is not "-"
//     (before a `--`), for an empty FILE, and for more than one FILE;
//   - Window with the FILE as the path, or with "" when there is none.
// `toolkit` says whether the toolkit's own options (-display NAME and the
// like) may still be in argv: Left before the application object has taken
// them out, so that a command line can be refused before the toolkit needs
// a display; those options, with the value each takes, are then passed over
// as the application object would take them.  Taken after that: any option
// still there is refused.
enum class ToolkitOptions { Left, Taken };
Startup ReadStartup(int argc, const char* const argv[], ToolkitOptions toolkit = ToolkitOptions::Taken);

// What the program says on standard error, before it exits with 2, when
// the toolkit could open no display for the window: that the window needs a
// graphical display, why none was found as far as the environment tells
// (`display`, `wayland` and `platform` are the values of DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM, null when unset), and that
// quernlow-check needs none.  Lines that end in a line feed.
std::string NoDisplayText(const char* display, const char* wayland, const char* platform);

// The usage that --help prints, and the version line of --version.
std::string HelpText();
std::string VersionText();
