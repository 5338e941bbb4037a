// The processor's floating-point control: the x87 control word where the processor has one.
#pragma once

#include <cstdint>

namespace talvexor::machine {

/// Whether this processor has an x87 control word (x86 and x86-64); elsewhere the two
/// functions below do nothing.
bool HasFloatControlWord();

/// Reads the x87 control word (0 without one).
uint16_t ReadFloatControlWord();

/// Loads an x87 control word (nothing without one).
void LoadFloatControlWord(uint16_t control);

}  // namespace talvexor::machine
