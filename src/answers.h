// What the arguments ask for that needs no screen, for the entry points (main.cpp and
// main_windows.cpp): a usage error, the help, the version, a batch conversion.
#pragma once

#include <cstdio>

#include "arguments.h"
#include "batch/batch.h"

namespace talvexor {

/// Carries out `arguments` (anything but Request::kRun) and returns the exit status.
/// `output_closed`: standard output was never given (closed before the program started), so
/// nothing written there can arrive.
inline int AnswerArguments(const Arguments& arguments, bool output_closed) {
  switch (arguments.request) {
    case Request::kUsageError:
      std::fputs(arguments.error.c_str(), stderr);
      return 2;
    case Request::kHelp:
      return WriteAnswer(HelpText(), output_closed);
    case Request::kVersion:
      return WriteAnswer(VersionLine(), output_closed);
    case Request::kToDms:
      return batch::RunBatch(batch::Direction::kToDms, arguments.files, batch::OwnSystem(),
                             output_closed);
    case Request::kToDecimal:
      return batch::RunBatch(batch::Direction::kToDecimal, arguments.files, batch::OwnSystem(),
                             output_closed);
    case Request::kRun:
      break;
  }
  return 2;
}

}  // namespace talvexor
