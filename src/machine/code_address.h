// Where a piece of code lies in the executable file that holds it.
#pragma once

#include <cstdint>

namespace talvexor::machine {

/// The offset of a code address from the start of the loaded image that contains it (the
/// program or a shared library), so that the same place in the code gives the same number in
/// every run, wherever the image was loaded. Where the system cannot say which image holds the
/// address, the address itself.
uintptr_t ImageOffsetOf(const void* code);

}  // namespace talvexor::machine
