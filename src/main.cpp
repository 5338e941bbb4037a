// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <unistd.h>

#include <clocale>

#include "arguments.h"
#include "platform/posix_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  talvexor::platform::ClaimStandardDescriptors();
  if (const auto status = talvexor::AnswerArguments(argc, argv)) return *status;
  std::setlocale(LC_ALL, "");

  talvexor::platform::PosixTerminal terminal;
  return talvexor::RunProgram(terminal, [] {
    constexpr char kMessage[] = "talvexor: Out of memory\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  });
}
