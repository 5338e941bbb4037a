// The program's arguments, for both entry points: --help and --version answer on standard
// output, --to-dms and --to-decimal convert files line by line, no argument starts the
// converter, and anything else is a usage error that leaves the terminal alone.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "talvexor_version.h"

namespace talvexor {

/// The one line that --version prints.
inline std::string VersionLine() {
  return std::string("talvexor ") + TALVEXOR_VERSION + "\n";
}

/// What --help prints: what the program is, its arguments, its keys, and where its manual is.
inline std::string HelpText() {
  return VersionLine() +
         "Converts a coordinate between a decimal value and degrees, minutes and seconds,\n"
         "on an 80x25 text screen in the terminal, or a file of them line by line.\n"
         "\n"
         "Usage: talvexor                   start the converter\n"
         "       talvexor --to-dms [FILE...]\n"
         "                                  lines of decimal values (32.50834), as typed\n"
         "                                  at F1, to degrees, minutes and seconds\n"
         "                                  separated by tabs: 32<TAB>30<TAB>30\n"
         "       talvexor --to-decimal [FILE...]\n"
         "                                  lines of degrees,minutes,seconds (32,30,30),\n"
         "                                  as typed at F2, to decimal values: 32.50834\n"
         "       talvexor -h, --help        print this text and end\n"
         "       talvexor -V, --version     print the version and end\n"
         "The files are read in turn; with none, or for -, standard input. A blank line\n"
         "gives an empty line, a line that cannot be converted the word error (and its\n"
         "file, line and reason on standard error). Status 1 when a line or a file\n"
         "failed, 2 for any other argument (the terminal is then left alone).\n"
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

/// What the arguments ask for.
enum class Request {
  kRun,        // no argument: the converter on the screen
  kHelp,       // -h, --help
  kVersion,    // -V, --version
  kToDms,      // --to-dms [FILE...]
  kToDecimal,  // --to-decimal [FILE...]
  kUsageError  // anything else: `error` says what
};

struct Arguments {
  Request request = Request::kRun;
  /// The files of a conversion, in order; "-" is standard input, and none means it alone.
  std::vector<std::string> files;
  /// For a usage error, the line for standard error (with its line end).
  std::string error;
};

namespace arguments_detail {

/// A usage error whose line for standard error says `what`.
inline Arguments UsageError(const std::string& what) {
  Arguments arguments;
  arguments.request = Request::kUsageError;
  arguments.error = "talvexor: " + what + "; 'talvexor --help' lists the arguments\n";
  return arguments;
}

/// Reads one option (an argument that starts with '-', other than "-" and "--") into
/// `arguments`: true when it ends the reading, `arguments` then being the answer (--help,
/// --version or a usage error).
inline bool ReadOption(std::string_view option, Arguments& arguments) {
  if (option == "-h" || option == "--help") {
    arguments = Arguments();
    arguments.request = Request::kHelp;
    return true;
  }
  if (option == "-V" || option == "--version") {
    arguments = Arguments();
    arguments.request = Request::kVersion;
    return true;
  }
  if (option == "--to-dms" || option == "--to-decimal") {
    const Request request = option == "--to-dms" ? Request::kToDms : Request::kToDecimal;
    if (arguments.request != Request::kRun && arguments.request != request) {
      arguments = UsageError("--to-dms and --to-decimal cannot be given together");
      return true;
    }
    arguments.request = request;
    return false;
  }
  arguments = UsageError("unknown argument '" + std::string(option) + "'");
  return true;
}

}  // namespace arguments_detail

/// Reads the arguments in order: --help or --version answers at once (what came before it
/// was known), `--` makes every argument after it a file, and a file is taken only beside one
/// of the two conversions, of which only one may be named.
inline Arguments ReadArguments(int argc, const char* const* argv) {
  Arguments arguments;
  std::string first_file;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && argument.size() > 1 && argument[0] == '-') {
      if (arguments_detail::ReadOption(argument, arguments)) return arguments;
      continue;
    }
    if (first_file.empty()) first_file = argument.empty() ? "''" : std::string(argument);
    arguments.files.emplace_back(argument);
  }
  if (arguments.request == Request::kRun && !arguments.files.empty()) {
    return arguments_detail::UsageError("unknown argument '" + first_file + "'");
  }
  return arguments;
}

/// The line for standard error when standard output failed with `error` (errno's value), or
/// nothing for a reader gone (a closed pipe), which ends the program quietly as it ends a
/// filter.
inline std::string OutputErrorLine(int error) {
  if (error == EPIPE) return std::string();
  return std::string("talvexor: standard output: ") + std::strerror(error) + "\n";
}

/// Writes the text that --help or --version asks for and returns the exit status: 0, or 1 when
/// standard output did not take all of it (closed, a full disk, a reader gone), said on
/// standard error. `output_closed`: standard output was not open when the program started.
inline int WriteAnswer(std::string_view text, bool output_closed) {
  int error = 0;
  if (output_closed) {
    error = EBADF;
  } else {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return 0;
    error = errno != 0 ? errno : EIO;
  }
  const std::string line = OutputErrorLine(error);
  if (!line.empty()) std::fputs(line.c_str(), stderr);
  return 1;
}

}  // namespace talvexor
