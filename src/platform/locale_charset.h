// Whether the screen is drawn in UTF-8 or in the ASCII stand-ins, from the locale (a pure unit).
#pragma once

#include <string_view>

namespace talvexor::platform {

/// The locale variables as the environment gives them (nullptr: not set).
struct LocaleVariables {
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  const char* lang = nullptr;
};

/// The name of the character type's locale: the first of LC_ALL, LC_CTYPE and LANG that is set
/// and not empty, or "" (the C locale).
std::string_view CharacterLocaleName(const LocaleVariables& variables);

/// Whether a locale name says UTF-8 by its codeset: the part after the dot, up to a modifier
/// ("en_US.UTF-8", "de_DE.utf8@euro"), in any case, with or without the dash.
bool NamesUtf8(std::string_view locale_name);

/// Whether the screen is drawn in UTF-8. `loaded_codeset` is the codeset of the locale as the C
/// library loaded it (nl_langinfo(CODESET)), or nullptr when it could not load it (its data is
/// not installed, as in a static program or an empty root): then the name decides, as terminal
/// programs read it. C, POSIX, a name without a codeset and every other codeset are drawn in
/// ASCII.
bool DrawsInUtf8(const char* loaded_codeset, const LocaleVariables& variables);

}  // namespace talvexor::platform
