// The bits of a value as a value of another type of the same size, in constant expressions too.
// The compiler's own cast, because not every C++ library the program is built with has
// std::bit_cast yet (the browser build's is one that has not).
#pragma once

#include <type_traits>

namespace talvexor {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To BitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace talvexor
