#pragma once

#include <cstdint>

/// The control bytes that begin and end the sequences terminals send: keys and answers alike
/// (the key decoder and the answers' reader share them).
namespace talvexor::platform::control_bytes {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kDel = 0x7F;
// The 8-bit forms of ESC [ (CSI), ESC O (SS3), ESC P (DCS), ESC ] (OSC) and ESC \ (ST).
inline constexpr uint8_t kCsi = 0x9B;
inline constexpr uint8_t kSs3 = 0x8F;
inline constexpr uint8_t kDcs = 0x90;
inline constexpr uint8_t kOsc = 0x9D;
inline constexpr uint8_t kSt = 0x9C;

}  // namespace talvexor::platform::control_bytes
