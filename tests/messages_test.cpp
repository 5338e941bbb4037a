#include "console/messages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace talvexor {
namespace {

TEST(MessageTable, TextsByCode) {
  struct Case {
    uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {0x1006, "Overflow"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {0x10FF, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x8007, "Hit any key to return to system"},
      {0x8008, " in "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x800D, "*Break*"},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x1099, "Unprintable error"},
      {0x7777, "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace talvexor
