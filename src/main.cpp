// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <unistd.h>

#include <clocale>
#include <new>

#include "console/console.h"
#include "converter/converter.h"
#include "platform/posix_terminal.h"

int main() {
  talvexor::platform::ClaimStandardDescriptors();
  std::setlocale(LC_ALL, "");

  talvexor::platform::PosixTerminal terminal;
  try {
    terminal.Open();
    talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                              terminal.input_redirected(), terminal.output_redirected());
    talvexor::ConverterState state;
    const int status = console.Run([&] { talvexor::RunConverter(console, state); });
    terminal.Close();
    return status;
  } catch (const std::bad_alloc&) {
    // Memory has run out: the terminal is given back first (that allocates nothing), then the
    // run ends as a failure of the machine below the program.
    terminal.Close();
    constexpr char kMessage[] = "talvexor: Out of memory\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    return 255;
  }
}
