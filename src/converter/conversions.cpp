// The two conversions. Every assignment is evaluated in extended precision and rounded to
// single precision only when it is stored; a stored variable is read back as its single value.
#include "console/extended.h"
#include "converter/converter.h"
#include "converter/coordinates.h"

namespace talvexor {

namespace {

constexpr Extended kSecondsPerDegree = 3600;
constexpr Extended kSecondsPerMinute = 60;
constexpr Extended kMinutesPerDegree = 60;
constexpr Extended kTenthsPerSecond = 10;

Extended Widen(float value) {
  return static_cast<Extended>(value);
}

/// A store that cannot overflow: rounded to nearest, ties to even, as StoreSingle rounds.
inline float StoreUnchecked(Extended value) {
#ifdef TALVEXOR_HARDWARE_EXTENDED
  return static_cast<float>(value);
#else
  return *RoundToSingle(value);
#endif
}

}  // namespace

// For a finite value (every value read from a line is one) no step here can trap: the degrees
// are a single's floor, the fraction lies in [0, 1], the seconds below 3600 and the divisors are
// constants. The steps then store by rounding alone, and divide and floor without the checks of
// StoreSingle and Divide, with the same results.
SplitDms SplitDecimal(float decimal) {
  SplitDms s;
  s.degrees = StoreUnchecked(Floor(Widen(decimal)));
  s.fraction_part = StoreUnchecked(Widen(decimal) - Widen(s.degrees));
  s.total_seconds = StoreUnchecked(kSecondsPerDegree * Widen(s.fraction_part));
  s.minutes = StoreUnchecked(Floor(Widen(s.total_seconds) / kSecondsPerMinute));
  s.seconds = StoreUnchecked(Widen(s.total_seconds) - Widen(s.minutes) * kSecondsPerMinute);
  // Cut, not rounded, to tenths: only the final quotient is rounded to single.
  s.seconds = StoreUnchecked(Floor(Widen(s.seconds) * kTenthsPerSecond) / kTenthsPerSecond);
  return s;
}

JoinedDms JoinDms(float degrees, float minutes, float seconds) {
  JoinedDms j;
  // Finite values over constants: these two can neither divide by zero nor overflow.
  j.minutes_in_degrees = StoreUnchecked(Widen(minutes) / kMinutesPerDegree);
  j.seconds_in_degrees = StoreUnchecked(Widen(seconds) / kSecondsPerDegree);
  // Both additions in extended precision, in this order; one rounding when stored. A sum
  // beyond the largest single is the overflow that ends the run.
  j.decimal =
      StoreSingle((Widen(degrees) + Widen(j.minutes_in_degrees)) + Widen(j.seconds_in_degrees));
  return j;
}

void SplitDecimalValue(ConverterState& state) {
  const SplitDms s = SplitDecimal(state.DecimalValue);
  state.Degrees = s.degrees;
  state.FractionPart = s.fraction_part;
  state.TotalSeconds = s.total_seconds;
  state.Minutes = s.minutes;
  state.Seconds = s.seconds;
}

void JoinDmsValues(ConverterState& state) {
  const JoinedDms j = JoinDms(state.Degrees, state.Minutes, state.Seconds);
  state.MinutesInDegrees = j.minutes_in_degrees;
  state.SecondsInDegrees = j.seconds_in_degrees;
  state.DecimalResult = j.decimal;
}

void DecimalToDms(Console& console, ConverterState& state) {
  console.SetCursor(17, 8);
  float* const destinations[] = {&state.DecimalValue};
  // "factional" is the prompt's own word, as users know it: not to be corrected.
  console.InputNumbers(" Enter factional coordinate value : ", destinations);
  SplitDecimalValue(state);

  console.SetCursor(20, 8);
  console.WriteNumber(state.DecimalValue);
  console.WriteText("Converts to: ");
  console.WriteNumber(state.Degrees);
  console.WriteText("degrees ");
  console.WriteNumber(state.Minutes);
  console.WriteText("minutes ");
  console.WriteNumber(state.Seconds);
  console.WriteLine("seconds.");
}

void DmsToDecimal(Console& console, ConverterState& state) {
  console.SetCursor(17, 8);
  console.WriteLine(" Enter coordinates as degrees,minutes,seconds (include commas!)");
  console.SetCursor(18, 20);
  float* const destinations[] = {&state.Degrees, &state.Minutes, &state.Seconds};
  console.InputNumbers("", destinations);
  JoinDmsValues(state);

  console.SetCursor(20, 8);
  console.WriteText(" Fractional coordinate is :");
  console.WriteNumberLine(state.DecimalResult);
}

}  // namespace talvexor
