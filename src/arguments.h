// The two arguments the program reads, --version and --help, for both entry points. Every other
// argument is passed over, and a run without arguments starts the converter.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "talvexor_version.h"

namespace talvexor {

/// The one line that --version prints.
inline std::string VersionLine() {
  return std::string("talvexor ") + TALVEXOR_VERSION + "\n";
}

/// What --help prints: what the program is, its keys, and where its manual is.
inline std::string HelpText() {
  return VersionLine() +
         "Converts a coordinate between a decimal value and degrees, minutes and seconds,\n"
         "on an 80x25 text screen in the terminal.\n"
         "\n"
         "Usage: talvexor             start the converter\n"
         "       talvexor --version   print the version and end\n"
         "       talvexor --help      print this text and end\n"
         "\n"
         "At the menu:\n"
         "  F1   a decimal value (32.50834) to degrees, minutes and seconds\n"
         "  F2   degrees, minutes and seconds (32,30,30) to a decimal value\n"
         "  F3   the closing screen; any key then ends the program\n"
         "While a number is typed: Enter ends the line, Esc clears it, Insert switches\n"
         "between overwrite and insert, Ctrl+T shows the function-key line, Ctrl+C stops.\n"
         "\n"
#if defined(_WIN32)
         "The manual: talvexor.txt beside talvexor.exe.\n";
#else
         "The manual: man talvexor.\n";
#endif
}

/// The text the arguments ask for (the first of --version and --help among them), or nothing:
/// then the converter runs.
inline std::optional<std::string> ArgumentAnswer(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") return VersionLine();
    if (argument == "--help") return HelpText();
  }
  return std::nullopt;
}

/// Prints what the arguments ask for and returns the exit status (0, or 1 when standard output
/// took not all of it); nothing when the converter is to run.
inline std::optional<int> AnswerArguments(int argc, const char* const* argv) {
  const std::optional<std::string> answer = ArgumentAnswer(argc, argv);
  if (!answer) return std::nullopt;
  const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace talvexor
