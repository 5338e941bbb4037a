/*
 * Checks the buffer that sits between the system's block reads and a reader that wants one byte at
 * a time. A caller drains it with TakeByte, asks Room for space, fills that and reports the count
 * through Received. The end is signalled either by a count of zero or by End, and both ways are
 * exercised here.
 */
#include "platform/input_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvexor::platform {
namespace {

// Reads as a terminal does, out of the pieces that the system's reads give, and returns every
// byte taken, then the end.
std::string ReadAll(const std::vector<std::string>& reads) {
  InputBuffer buffer;
  std::string taken;
  size_t next = 0;
  for (;;) {
    // Bytes are taken before room is asked for, because Room is empty while a byte is still held.
    if (const std::optional<uint8_t> byte = buffer.TakeByte()) {
      taken += static_cast<char>(*byte);
      continue;
    }
    if (buffer.ended()) return taken;
    const std::span<char> room = buffer.Room();
    EXPECT_EQ(room.size(), InputBuffer::kReadSize);
    // Once the pieces run out, the empty one makes Received(0), which marks the end and stops the
    // loop; an empty piece among the reads would stop it early.
    const std::string piece = next < reads.size() ? reads[next++] : "";
    std::copy(piece.begin(), piece.end(), room.begin());
    buffer.Received(piece.size());
  }
}

TEST(InputBuffer, BytesComeInTheOrderReadUntilTheEnd) {
  const std::string full(InputBuffer::kReadSize, 'a');
  // The last case fills the room exactly, with a distinct final byte, so losing the last slot
  // would show.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"x"}, {"12.5\r", "-3\r\n", "\xfd\xff"}, {full, "b"}, {full.substr(1) + "z", full},
  };
  for (const auto& reads : cases) {
    std::string all;
    for (const std::string& piece : reads) all += piece;
    SCOPED_TRACE(::testing::Message() << reads.size() << " reads, " << all.size() << " bytes");
    EXPECT_EQ(ReadAll(reads), all);
  }
}

TEST(InputBuffer, ReadyWhenAByteOrTheEndIsAtHand) {
  InputBuffer buffer;
  EXPECT_FALSE(buffer.Ready()) << "nothing read yet: a read would wait";
  std::span<char> room = buffer.Room();
  room[0] = '7';
  room[1] = '8';
  buffer.Received(2);
  EXPECT_TRUE(buffer.Ready());
  EXPECT_TRUE(buffer.Room().empty()) << "no read over a byte still held";
  EXPECT_EQ(buffer.TakeByte(), std::optional<uint8_t>('7'));
  EXPECT_TRUE(buffer.Room().empty());
  EXPECT_EQ(buffer.TakeByte(), std::optional<uint8_t>('8'));
  EXPECT_FALSE(buffer.Ready());
  // No byte here means only that a read is needed; Ready was false just before, unlike at the end.
  EXPECT_EQ(buffer.TakeByte(), std::nullopt);
  // The bytes held before the end still come; after them, the end stays.
  room = buffer.Room();
  room[0] = '9';
  buffer.Received(1);
  buffer.End();
  EXPECT_TRUE(buffer.Ready());
  EXPECT_EQ(buffer.TakeByte(), std::optional<uint8_t>('9'));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(buffer.Ready()) << "the end is at hand: a read does not wait";
    EXPECT_TRUE(buffer.ended());
    EXPECT_EQ(buffer.TakeByte(), std::nullopt);
  }
}

}  // namespace
}  // namespace talvexor::platform
