#include "console/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>

namespace talvexor {
namespace {

// A numbered error's text is reached by its number and by its code alike.
TEST(MessageText, ANumberBelow256IsTheNumberedError) {
  for (uint16_t n = 0; n < 0x100; ++n) {
    EXPECT_EQ(MessageText(n), MessageText(message::OfError(n))) << n;
  }
}

// Every error the program raises reports a text of its own: none falls back to the text for
// codes without one, and no two share a text.
TEST(MessageText, EveryRaisedErrorHasATextOfItsOwn) {
  const std::string_view unprintable = MessageText(message::kUnprintableError);
  std::set<std::string_view> texts;
  for (const uint16_t error : {kErrorSyntax, kErrorIllegalFunctionCall, kErrorOverflow,
                               kErrorOutOfMemory, kErrorSubscriptOutOfRange, kErrorDivisionByZero,
                               kErrorTypeMismatch, kErrorOutOfStringSpace}) {
    SCOPED_TRACE(error);
    const std::string_view text = MessageText(error);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, unprintable);
    EXPECT_TRUE(texts.insert(text).second) << "shared: " << text;
  }
}

// A code without a row, numbered or not, gives the text for codes without one, which is a text.
TEST(MessageText, ACodeWithoutARowIsUnprintable) {
  const std::string_view unprintable = MessageText(message::kUnprintableError);
  EXPECT_EQ(unprintable, "Unprintable error");
  for (const uint16_t code :
       {uint16_t{0x99}, uint16_t{0x1099}, uint16_t{0x7777}, uint16_t{0x8001}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(MessageText(code), unprintable) << code;
  }
}

}  // namespace
}  // namespace talvexor
