// talvexor on Windows: the same converter and console over the Windows console.
#include "console/console.h"
#include "converter/converter.h"
#include "platform/windows/windows_terminal.h"

int main() {
  talvexor::platform::windows::WindowsTerminal terminal;
  terminal.Open();
  talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                            terminal.input_redirected(), terminal.output_redirected());
  talvexor::ConverterState state;
  const int status = console.Run([&] { talvexor::RunConverter(console, state); });
  terminal.Close();
  return status;
}
