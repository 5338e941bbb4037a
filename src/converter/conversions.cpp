// The two conversions. Every assignment is evaluated in extended precision and rounded to
// single precision only when it is stored; a stored variable is read back as its single value.
#include "console/extended.h"
#include "converter/converter.h"

namespace talvexor {

namespace {

constexpr Extended kSecondsPerDegree = 3600;
constexpr Extended kSecondsPerMinute = 60;
constexpr Extended kMinutesPerDegree = 60;
constexpr Extended kTenthsPerSecond = 10;

Extended Widen(float value) {
  return static_cast<Extended>(value);
}

}  // namespace

void SplitDecimalValue(ConverterState& state) {
  state.Degrees = StoreSingle(Floor(Widen(state.DecimalValue)));
  state.FractionPart = StoreSingle(Widen(state.DecimalValue) - Widen(state.Degrees));
  state.TotalSeconds = StoreSingle(kSecondsPerDegree * Widen(state.FractionPart));
  state.Minutes = StoreSingle(Floor(Divide(Widen(state.TotalSeconds), kSecondsPerMinute)));
  state.Seconds = StoreSingle(Widen(state.TotalSeconds) - Widen(state.Minutes) * kSecondsPerMinute);
  // Cut, not rounded, to tenths: only the final quotient is rounded to single.
  state.Seconds =
      StoreSingle(Divide(Floor(Widen(state.Seconds) * kTenthsPerSecond), kTenthsPerSecond));
}

void JoinDmsValues(ConverterState& state) {
  state.MinutesInDegrees = StoreSingle(Divide(Widen(state.Minutes), kMinutesPerDegree));
  state.SecondsInDegrees = StoreSingle(Divide(Widen(state.Seconds), kSecondsPerDegree));
  // Both additions in extended precision, in this order; one rounding when stored. A sum
  // beyond the largest single is the overflow that ends the run.
  state.DecimalResult = StoreSingle((Widen(state.Degrees) + Widen(state.MinutesInDegrees)) +
                                    Widen(state.SecondsInDegrees));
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
