#include "console/screen_writer.h"

#include <cstring>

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
  if (!output_redirected()) {
    for (const char c : bytes) screen_.WriteByte(static_cast<uint8_t>(c));
    return;
  }
  // The bytes between the interpreted ones go out as one span each.
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    // Eight bytes at a time while none is below 0x0E (the tab, line feed and carriage return
    // are 0x09, 0x0A and 0x0D): a byte below it has its top bit set by the subtraction.
    if (bytes.size() - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      constexpr uint64_t kOnes = 0x0101010101010101u;
      if (((word - kOnes * 0x0E) & ~word & (kOnes * 0x80)) == 0) {
        i += 8;
        continue;
      }
    }
    const char c = bytes[i];
    if (c == '\n' || c == '\r' || c == '\t') {
      WriteOutputSpan(bytes.substr(start, i - start));
      WriteOutputByte(static_cast<uint8_t>(c));
      start = i + 1;
    }
    ++i;
  }
  WriteOutputSpan(bytes.substr(start));
}

void ScreenWriter::WriteOutputSpan(std::string_view bytes) {
  if (bytes.empty()) return;
  terminal_.WriteOutput(bytes);
  output_column_ += static_cast<int>(bytes.size());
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
      WriteOutputSpan(std::string_view(&c, 1));
    }
  }
}

}  // namespace talvexor
