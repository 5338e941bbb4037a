/*
 * Sends each write to the screen model or, while standard output is redirected, to the terminal's
 * output, whose column is counted here in output_column_ so that FitCheck can break lines there
 * too.
 */
#include "console/screen_writer.h"

namespace talvexor {

void ScreenWriter::WriteText(std::string_view text) {
  FitCheck(text.size());
  WriteBytes(text);
}

void ScreenWriter::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void ScreenWriter::WriteBytes(std::string_view bytes) {
  for (const char c : bytes) WriteByte(static_cast<uint8_t>(c));
}

void ScreenWriter::FitCheck(size_t n) {
  if (!output_redirected()) {
    screen_.FitCheck(n);
    return;
  }
  if (n == 0) return;
  // Standard output has the columns of the screen but never wraps.
  if (!ItemFits(n, screen_.width(), output_column_) && output_column_ > 1) LineEnd();
}

void ScreenWriter::LineEnd() {
  if (!output_redirected()) {
    screen_.LineEnd();
    return;
  }
  terminal_.WriteOutput("\r\n");
  output_column_ = 1;
}

void ScreenWriter::WriteByte(uint8_t byte) {
  if (!output_redirected()) {
    screen_.WriteByte(byte);
    return;
  }
  WriteOutputByte(byte);
}

void ScreenWriter::EchoTypedLine(std::string_view text) {
  if (output_redirected()) terminal_.WriteOutput(text);
}

void ScreenWriter::WriteOutputByte(uint8_t byte) {
  switch (byte) {
    // Either byte alone is a whole line end, so a CR LF pair inside a text gives two.
    case 0x0A:
    case 0x0D:
      LineEnd();
      return;
    case 0x09:
      terminal_.WriteOutput("\t");
      output_column_ = NextTabStop(output_column_);
      return;
    default: {
      const char c = static_cast<char>(byte);
      terminal_.WriteOutput(std::string_view(&c, 1));
      ++output_column_;
    }
  }
}

}  // namespace talvexor
