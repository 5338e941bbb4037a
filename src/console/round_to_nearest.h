// Rounding to nearest, ties to even, on the bits that a result has no room for: the one rule of
// every rounding in the extended arithmetic and its conversions.
#pragma once

#include <cstdint>

namespace talvexor {

/// Whether a value cut to its kept bits rounds up by one unit of the last kept bit: `rest` is
/// the bits cut off, aligned to the top of the word (bit 63 is worth half a unit), and
/// `kept_low` the lowest kept bit. Up when the rest is over one half, or exactly one half with
/// the kept bits odd: exactly when rest + (2^63 - 1) + kept_low carries out of 64 bits, which
/// takes no branch on the rest (as good as random in a product's low bits).
constexpr bool RoundsUpToNearestEven(uint64_t rest, uint64_t kept_low) {
  uint64_t ignored = 0;
  return __builtin_add_overflow(rest, (uint64_t{1} << 63) - 1 + (kept_low & 1), &ignored);
}

}  // namespace talvexor
