// The arithmetic of the two conversions, as functions of plain values: the screens lay out
// what these give, and the batch conversion writes the same values. A fault that the run's
// floating-point setting traps throws FloatingPointTrap (console/extended.h).
#pragma once

namespace talvexor {

/// A decimal value split into whole degrees, the fraction of a degree, its seconds, whole
/// minutes and the seconds left over, cut to tenths.
struct SplitDms {
  float degrees = 0;
  float fraction_part = 0;
  float total_seconds = 0;
  float minutes = 0;
  float seconds = 0;
};

/// Degrees, minutes and seconds joined: the minutes and the seconds in degrees, and their sum.
struct JoinedDms {
  float minutes_in_degrees = 0;
  float seconds_in_degrees = 0;
  float decimal = 0;
};

/// F1's arithmetic. Every step is evaluated in extended precision and stored as a single.
SplitDms SplitDecimal(float decimal);

/// F2's arithmetic; a sum beyond the largest single throws the overflow.
JoinedDms JoinDms(float degrees, float minutes, float seconds);

}  // namespace talvexor
