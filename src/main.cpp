// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "answers.h"
#include "arguments.h"
#include "platform/posix_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  // Whether standard output was open at all: a closed one is claimed for /dev/null below, and
  // an answer written there would be lost unseen (on Windows the write fails; the same here).
  const bool output_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  talvexor::platform::ClaimStandardDescriptors();
  const talvexor::Arguments arguments = talvexor::ReadArguments(argc, argv);
  if (arguments.request != talvexor::Request::kRun) {
    // A reader gone is a failed write (status 1), not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    return talvexor::AnswerArguments(arguments, output_closed);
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
