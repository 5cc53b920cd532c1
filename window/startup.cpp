/*
 * Turns the command line into a single Startup answer and words the texts the program prints.
 * ReadStartup runs twice per normal start: first with the toolkit's options still in argv and
 * passed over, then on what the application object left there. Nothing is kept between the two
 * passes, so the second finds the FILE anew. Printing and exit codes are left to the caller.
 */
#include "startup.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// The options that the toolkit's application object takes out of the command
// line (its own, its widgets', and the X11 platform's), with one dash or two.
constexpr std::array<std::string_view, 15> kToolkitWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "display", "geometry", "style", "stylesheet", "name", "title", "visual"};
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "sync", "testability"};

// How many arguments from argv[i] on the toolkit would take as one of its
// options: 0 for none, 1 for a flag or `-option=value`, 2 for an option and
// its value.
int toolkitoption(std::string_view arg, bool hasnext) {
  if (arg.size() < 2 || arg[0] != '-') return 0;
  // A bare "--" leaves an empty name, which is in neither table, so it gets 0 and ReadStartup can
  // take it as the end of the options.
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  const auto eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  auto known = [name](const auto& table) { return std::find(table.begin(), table.end(), name) != table.end(); };
  if (known(kToolkitFlags) || name.starts_with("qmljsdebugger")) return 1;
  if (!known(kToolkitWithValue)) return 0;
  if (eq != std::string_view::npos) return 1;
  // With no argument after it, an option that needs a value counts as unknown, and ReadStartup
  // refuses it.
  return hasnext ? 2 : 0;
}

}  // namespace

Startup ReadStartup(int argc, const char* const argv[], ToolkitOptions toolkit) {
  std::vector<std::string> files;
  // Kept until the loop ends instead of returned at once, so that a later --help still wins: `-x
  // --help` answers Help.
  std::string refused;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (const int n = toolkit == ToolkitOptions::Left && options ? toolkitoption(arg, i + 1 < argc) : 0; n > 0) {
      // The loop's own ++i steps over one argument: for `-display :0 f`, n is 2, i goes from 1 to
      // 2 here and the next turn reads f.
      i += n - 1;
    } else if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      return {Startup::Help, {}, {}};
    } else if (options && arg == "--version") {
      return {Startup::Version, {}, {}};
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (refused.empty()) refused = "unrecognized option '" + std::string(arg) + "'";
    } else {
      files.emplace_back(arg);
    }
  }
  if (!refused.empty()) return {Startup::Refused, {}, refused};
  if (files.size() > 1) return {Startup::Refused, {}, "more than one FILE: '" + files[1] + "'"};
  // An empty path in the answer means that no FILE was given, so an explicit "" has to be refused
  // here.
  if (files.size() == 1 && files[0].empty()) return {Startup::Refused, {}, "the FILE is empty"};
  return {Startup::Window, files.empty() ? std::string() : files[0], {}};
}

std::string HelpText() {
  return "Usage: quernlow [FILE]\n"
         "Open the window that checks whether the lines of a comma-separated file\n"
         "are in sorted order by up to ten keys.  FILE is the input file, shown\n"
         "beside INPUT-FILE; without it the input is the file named input in the\n"
         "current directory until another is chosen.\n"
         "\n"
         "  -h, --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "The options of the Qt toolkit, such as -display NAME, are taken too.\n"
         "The same check from the command line, for scripts: quernlow-check --help.\n";
}

std::string NoDisplayText(const char* display, const char* wayland, const char* platform) {
  // A variable set to nothing counts as unset. The last branch below is reached only with
  // `wayland` set, so no null pointer becomes a string.
  auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
  std::string why;
  if (set(platform))
    why = "the toolkit could not start its platform QT_QPA_PLATFORM=" + std::string(platform);
  else if (!set(display) && !set(wayland))
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  else if (set(display))
    why = "no display answers at DISPLAY=" + std::string(display);
  else
    why = "no display answers at WAYLAND_DISPLAY=" + std::string(wayland);
  return "quernlow: the window needs a graphical display, and none could be opened: " + why +
         "\n"
         "quernlow: quernlow-check checks files without a display: quernlow-check --help\n";
}

// The literals are joined at compile time, so QUERNLOW_VERSION must expand to a quoted string.
std::string VersionText() { return "quernlow " QUERNLOW_VERSION "\n"; }
