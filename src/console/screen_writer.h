// The console writer: text and line ends onto the screen model, or onto standard output while
// it is redirected, each item first through FitCheck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/terminal.h"
#include "console/text_screen.h"

namespace talvexor {

class ScreenWriter {
 public:
  ScreenWriter(TextScreen& screen, Terminal& terminal) : screen_(screen), terminal_(terminal) {}

  /// FitCheck with the text's length, then every byte through the byte writer.
  void WriteText(std::string_view text);
  /// WriteText, then LineEnd.
  void WriteLine(std::string_view text);
  /// The two steps that every write goes through (standard output while it is redirected).
  void FitCheck(size_t n);
  void LineEnd();
  /// The byte writer, with its interpreted control bytes (standard output when redirected).
  void WriteByte(uint8_t byte);
  /// The bytes of a text through the byte writer, with no FitCheck. To redirected standard
  /// output, the bytes between the interpreted ones (line ends, tabs) go as one span each.
  void WriteBytes(std::string_view bytes);
  /// A line typed at the keyboard, to redirected standard output as it was typed (the screen
  /// has shown it already); nothing while standard output is the screen.
  void EchoTypedLine(std::string_view text);

  bool output_redirected() const { return terminal_.output_redirected(); }

 private:
  void WriteOutputByte(uint8_t byte);
  /// Bytes with no interpreted one among them, to redirected standard output.
  void WriteOutputSpan(std::string_view bytes);

  TextScreen& screen_;
  Terminal& terminal_;
  /// The column of redirected standard output, for FitCheck there.
  int output_column_ = 1;
};

}  // namespace talvexor
