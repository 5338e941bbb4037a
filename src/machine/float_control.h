// The processor's floating-point control: the x87 control word where the processor has one.
#pragma once

#include <cstdint>

namespace talvexor::machine {

/// Loads an x87 control word, on x86 and x86-64 (nothing on other processors, which have none).
void LoadFloatControlWord(uint16_t control);

}  // namespace talvexor::machine
