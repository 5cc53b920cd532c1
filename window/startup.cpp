#include "startup.h"

#include <string_view>
#include <vector>

Startup ReadStartup(int argc, const char* const argv[]) {
  std::vector<std::string> files;
  std::string refused;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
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

std::string VersionText() { return "quernlow " QUERNLOW_VERSION "\n"; }
