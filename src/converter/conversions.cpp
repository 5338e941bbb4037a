// The two conversions. Until line input and the number display are in place they return as
// soon as they are called, with the key panel on the screen.
#include "converter/converter.h"

namespace talvexor {

void DecimalToDms(Console&, ConverterState&) {}

void DmsToDecimal(Console&, ConverterState&) {}

}  // namespace talvexor
