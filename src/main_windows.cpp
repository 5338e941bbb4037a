// talvexor on Windows: the same converter and console over the Windows console.
#include <new>

#include "console/console.h"
#include "converter/converter.h"
#include "platform/windows/windows_terminal.h"

int main() {
  talvexor::platform::windows::WindowsTerminal terminal;
  try {
    terminal.Open();
    talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                              terminal.input_redirected(), terminal.output_redirected());
    talvexor::ConverterState state;
    const int status = console.Run([&] { talvexor::RunConverter(console, state); });
    terminal.Close();
    return status;
  } catch (const std::bad_alloc&) {
    // Memory has run out: the console is given back first (that allocates nothing), then the
    // run ends as a failure of the machine below the program.
    terminal.Close();
    constexpr char kMessage[] = "talvexor: Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
    return 255;
  }
}
