// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "arguments.h"
#include "batch/batch.h"
#include "platform/posix_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  // Whether standard output was open at all: a closed one is claimed for /dev/null below, and
  // an answer written there would be lost unseen (on Windows the write fails; the same here).
  const bool output_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  talvexor::platform::ClaimStandardDescriptors();
  const talvexor::Arguments arguments = talvexor::ReadArguments(argc, argv);
  switch (arguments.request) {
    case talvexor::Request::kRun:
      break;
    case talvexor::Request::kUsageError:
      std::fputs(arguments.error.c_str(), stderr);
      return 2;
    case talvexor::Request::kHelp:
    case talvexor::Request::kVersion:
      // A reader gone is a failed write (status 1), not the end of the process.
      std::signal(SIGPIPE, SIG_IGN);
      return talvexor::WriteAnswer(arguments.request == talvexor::Request::kHelp
                                       ? talvexor::HelpText()
                                       : talvexor::VersionLine(),
                                   output_closed);
    case talvexor::Request::kToDms:
    case talvexor::Request::kToDecimal:
      std::signal(SIGPIPE, SIG_IGN);
      return talvexor::batch::RunBatch(
          arguments.request == talvexor::Request::kToDms ? talvexor::batch::Direction::kToDms
                                                         : talvexor::batch::Direction::kToDecimal,
          arguments.files, talvexor::batch::OwnSystem(), output_closed);
  }
  std::setlocale(LC_ALL, "");

  talvexor::platform::PosixTerminal terminal;
  const int status = talvexor::RunProgram(terminal, [] {
    constexpr char kMessage[] = "talvexor: Out of memory\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  });
  // Output that could not be written (a full disk, a reader gone) is not a success: the run
  // went on as if it had been, and its end says what was lost.
  if (const int error = terminal.output_error(); error != 0) {
    std::fprintf(stderr, "talvexor: standard output: %s\n", std::strerror(error));
    return status == 0 ? 1 : status;
  }
  return status;
}
