// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <clocale>

#include "console/console.h"
#include "converter/converter.h"
#include "platform/posix_terminal.h"

int main() {
  talvexor::platform::ClaimStandardDescriptors();
  std::setlocale(LC_ALL, "");

  talvexor::platform::PosixTerminal terminal;
  terminal.Open();
  talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                            terminal.input_redirected(), terminal.output_redirected());
  talvexor::ConverterState state;
  const int status = console.Run([&] { talvexor::RunConverter(console, state); });
  terminal.Close();
  return status;
}
