// talvexor on Windows: the same converter and console over the Windows console.
#include <new>

#include "console/console.h"
#include "converter/converter.h"
#include "platform/windows/windows_terminal.h"

namespace {

/// The console in the run's modes for as long as it lives, given back at the end of its scope
/// however the scope is left.
class HeldTerminal {
 public:
  explicit HeldTerminal(talvexor::platform::windows::WindowsTerminal& terminal)
      : terminal_(terminal) {
    terminal_.Open();
  }
  ~HeldTerminal() { terminal_.Close(); }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

 private:
  talvexor::platform::windows::WindowsTerminal& terminal_;
};

}  // namespace

int main() {
  talvexor::platform::windows::WindowsTerminal terminal;
  try {
    const HeldTerminal held(terminal);
    talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                              terminal.input_redirected(), terminal.output_redirected());
    talvexor::ConverterState state;
    return console.Run([&] { talvexor::RunConverter(console, state); });
  } catch (const std::bad_alloc&) {
    // Memory has run out: the console is given back first (on the way here, or now when the
    // opening itself ran out; that allocates nothing), then the run ends as a failure of the
    // machine below the program.
    terminal.Close();
    constexpr char kMessage[] = "talvexor: Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
    return 255;
  }
}
