// The x87 control word read back, for the tests that check which word a run leaves in force.
#pragma once

#include <cstdint>

namespace talvexor::support {

/// Whether this processor has an x87 control word (x86 and x86-64).
bool HasFloatControlWord();

/// The x87 control word in force (0 without one).
uint16_t ReadFloatControlWord();

}  // namespace talvexor::support
