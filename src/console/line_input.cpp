// The request loop of line input: prompt, edited line, and the fields stored or asked again.
#include "console/console.h"
#include "console/line_editor.h"
#include "console/number_scan.h"

namespace talvexor {

void Console::InputNumbers(std::string_view prompt, std::span<float* const> destinations) {
  for (;;) {
    // No FitCheck: a prompt that does not fit on the row wraps.
    WriteBytes(prompt);
    WriteBytes("? ");
    const std::string text = EditLine(*this);
    // From the row on which Enter was pressed. With standard output redirected the typing
    // is shown on the screen, so the screen takes the line end as well.
    LineEnd();
    if (output_redirected()) screen().LineEnd();

    const ScanFault fault = ParseFields(text, destinations);
    if (fault == ScanFault::kNone) return;
    if (const uint16_t error = FaultError(fault); error != 0) {
      LineEnd();
      WriteBytes(MessageText(error));
    }
    LineEnd();
    WriteBytes(MessageText(message::kRedoFromStart));
    LineEnd();
  }
}

}  // namespace talvexor
