// What the terminal description database says about the terminal named by TERM: only whether
// an erase fills the cleared cells with the current background colour (the bce flag). Without
// it, every erase leaves the terminal's own background, and a screen in colours must write its
// blanks as blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvexor::platform {

/// The bce flag of a compiled terminal description (the binary format of the terminfo
/// database, 16-bit or 32-bit numbers). Empty when the bytes are not such a description.
std::optional<bool> BackgroundEraseFlag(std::string_view description);

/// The directories searched for descriptions, in order: $TERMINFO, ~/.terminfo, each of
/// $TERMINFO_DIRS (an empty one stands for the system's), then the system's own.
std::vector<std::string> DescriptionDirectories(const char* terminfo, const char* home,
                                                const char* terminfo_dirs);

/// The bce flag of the description of `term` found first in `directories` (under the name's
/// first letter, or that letter in hexadecimal); empty when there is none.
std::optional<bool> LookUpBackgroundErase(std::string_view term,
                                          const std::vector<std::string>& directories);

/// Whether the terminal erases with the current background: the families whose behaviour is
/// known first (tmux does, whatever its description says), then the description's flag, then
/// the name (GNU screen does not unless its name says "bce"; other terminals do).
bool ErasesWithBackground(std::string_view term, std::optional<bool> description_flag);

}  // namespace talvexor::platform
