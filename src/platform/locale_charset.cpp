/*
 * Tells whether text is drawn in UTF-8, by the loaded codeset or, when that is null, by the locale
 * name in the variables.
 */
#include "platform/locale_charset.h"

#include <cctype>

namespace talvexor::platform {

namespace {

// "UTF-8", "utf8", "Utf-8" are one codeset: letters in one case, without the dash.
bool IsUtf8Codeset(std::string_view codeset) {
  std::string_view::size_type letters = 0;
  constexpr std::string_view kName = "utf8";
  for (const char c : codeset) {
    if (c == '-') continue;
    // The length test comes first: "utf88" fails at its fifth character, before kName is indexed
    // past its end.
    if (letters == kName.size() || std::tolower(static_cast<unsigned char>(c)) != kName[letters]) {
      return false;
    }
    ++letters;
  }
  return letters == kName.size();
}

}  // namespace

std::string_view CharacterLocaleName(const LocaleVariables& variables) {
  for (const char* value : {variables.lc_all, variables.lc_ctype, variables.lang}) {
    // An empty variable counts as unset; the view returned points into the caller's string.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool NamesUtf8(std::string_view locale_name) {
  const auto dot = locale_name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale_name.substr(dot + 1);
  // "de_DE.UTF-8@euro" leaves "UTF-8"; without '@', npos keeps the whole rest.
  codeset = codeset.substr(0, codeset.find('@'));
  return IsUtf8Codeset(codeset);
}

bool DrawsInUtf8(const char* loaded_codeset, const LocaleVariables& variables) {
  // A non-null codeset decides alone, even an empty one, which is not UTF-8.
  if (loaded_codeset != nullptr) return IsUtf8Codeset(loaded_codeset);
  return NamesUtf8(CharacterLocaleName(variables));
}

}  // namespace talvexor::platform
