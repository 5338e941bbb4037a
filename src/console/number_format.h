// The display form of a single: a sign position, at most seven significant digits rounded
// half up, and plain or exponent notation (1.234568E+07).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvexor {

/// A display text in a fixed buffer: at most 13 characters, with room for the trailing blank
/// of a written number item.
struct NumberText {
  std::array<char, 14> chars{};
  size_t length = 0;

  std::string_view view() const { return std::string_view(chars.data(), length); }
  std::string str() const { return std::string(view()); }
};

/// The display text of a value: the sign character, then plain notation (.05, 32.50834,
/// 1234567) while the rounded value has at most 7 digits before the point and its last digit
/// at most 7 places after it, otherwise exponent notation (1.234568E+07, 1E-08). Negative zero
/// shows as " 0". No trailing blank.
NumberText FormatNumber(float value);

}  // namespace talvexor
