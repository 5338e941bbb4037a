// talvexor: a coordinate converter between decimal degrees and degrees, minutes and seconds.
#include <unistd.h>

#include <clocale>
#include <new>

#include "console/console.h"
#include "converter/converter.h"
#include "platform/posix_terminal.h"

namespace {

/// The terminal in raw mode for as long as it lives, given back at the end of its scope
/// however the scope is left.
class HeldTerminal {
 public:
  explicit HeldTerminal(talvexor::platform::PosixTerminal& terminal) : terminal_(terminal) {
    terminal_.Open();
  }
  ~HeldTerminal() { terminal_.Close(); }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

 private:
  talvexor::platform::PosixTerminal& terminal_;
};

}  // namespace

int main() {
  talvexor::platform::ClaimStandardDescriptors();
  std::setlocale(LC_ALL, "");

  talvexor::platform::PosixTerminal terminal;
  try {
    const HeldTerminal held(terminal);
    talvexor::Console console(terminal, talvexor::TextScreen(terminal.columns(), terminal.rows()),
                              terminal.input_redirected(), terminal.output_redirected());
    talvexor::ConverterState state;
    return console.Run([&] { talvexor::RunConverter(console, state); });
  } catch (const std::bad_alloc&) {
    // Memory has run out: the terminal is given back first (on the way here, or now when the
    // opening itself ran out; that allocates nothing), then the run ends as a failure of the
    // machine below the program.
    terminal.Close();
    constexpr char kMessage[] = "talvexor: Out of memory\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    return 255;
  }
}
