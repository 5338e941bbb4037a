// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "arguments.h"
#include "platform/posix_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  talvexor::platform::ClaimStandardDescriptors();
  if (const auto status = talvexor::AnswerArguments(argc, argv)) return *status;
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
