// Reading what the renderer writes: the bytes that the terminal prints, outside the escape
// sequences (ESC [ ... final byte, or ESC and one byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvexor::testing {

/// Calls visit(i) for the index of every byte of `bytes` that is not part of an escape sequence.
template <typename Visit>
void ForEachPrintedByte(std::string_view bytes, Visit visit) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<uint8_t>(bytes[i]) == 0x1B) {
      ++i;
      if (i < bytes.size() && bytes[i] == '[') {
        ++i;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      }
      ++i;
      continue;
    }
    visit(i);
    ++i;
  }
}

}  // namespace talvexor::testing
