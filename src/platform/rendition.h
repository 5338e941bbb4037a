// The terminal's rendition of a cell's PC attribute: its colours, intensity and blink as one
// select-graphic-rendition sequence.
#pragma once

#include <string>

namespace talvexor::platform {

/// A full rendition for a PC attribute, every earlier one reset: colour bits 0-2 foreground,
/// bit 3 intensity, bits 4-6 background, bit 7 blink.
std::string SelectRendition(int attribute);

}  // namespace talvexor::platform
