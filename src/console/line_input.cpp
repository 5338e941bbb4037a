// The request loop of line input: prompt, edited line, and the fields stored or asked again.
#include "console/console.h"
#include "console/line_editor.h"
#include "console/number_scan.h"

namespace talvexor {

std::string Console::ReadLine() {
  EditedLine line = EditLine(screen_, keyboard_);
  switch (line.ending) {
    case LineEnding::kBreak:
      guard_.BreakProgram();
    case LineEnding::kInputEnd:
      EndProgram();
    case LineEnding::kEnter:
      break;
  }
  writer_.EchoTypedLine(line.text);
  return std::move(line.text);
}

void Console::InputNumbers(std::string_view prompt, std::span<float* const> destinations) {
  for (;;) {
    // No FitCheck: a prompt that does not fit on the row wraps.
    writer_.WriteBytes(prompt);
    writer_.WriteBytes("? ");
    const std::string text = ReadLine();
    // From the row on which Enter was pressed. With standard output redirected the typing
    // is shown on the screen, so the screen takes the line end as well.
    writer_.LineEnd();
    if (writer_.output_redirected()) screen_.LineEnd();

    const ScanFault fault = ParseFields(text, destinations);
    if (fault == ScanFault::kNone) return;
    if (const uint16_t error = FaultError(fault); error != 0) {
      writer_.LineEnd();
      writer_.WriteBytes(MessageText(error));
    }
    writer_.LineEnd();
    writer_.WriteBytes(MessageText(message::kRedoFromStart));
    writer_.LineEnd();
  }
}

}  // namespace talvexor
