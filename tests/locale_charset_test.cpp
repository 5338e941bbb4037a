/*
 * Checks how the program decides whether to draw in UTF-8. A codeset string, when given, settles
 * the answer alone; a null one hands the decision to the locale names in the environment
 * variables. The last test checks the step beneath that, picking the one name that counts.
 */
#include "platform/locale_charset.h"

#include <gtest/gtest.h>

namespace talvexor::platform {
namespace {

// The codeset of a locale the C library loaded decides; the names are then not read.
TEST(LocaleCharset, LoadedCodesetDecides) {
  // The members are filled by position: LC_ALL, LC_CTYPE, LANG. Each set of names points to the
  // opposite answer from the codeset it is paired with below, so reading the names by mistake
  // would fail the test.
  const LocaleVariables utf8_names{nullptr, nullptr, "C.UTF-8"};
  const LocaleVariables c_names{"C", nullptr, nullptr};
  EXPECT_TRUE(DrawsInUtf8("UTF-8", c_names));
  // The spelling without the hyphen and in lower case counts as UTF-8 too.
  EXPECT_TRUE(DrawsInUtf8("utf8", c_names));
  EXPECT_FALSE(DrawsInUtf8("ANSI_X3.4-1968", utf8_names));
  EXPECT_FALSE(DrawsInUtf8("ISO-8859-1", utf8_names));
  EXPECT_FALSE(DrawsInUtf8("", utf8_names));
}

// No locale data: the variables' names decide, LC_ALL before LC_CTYPE before LANG, as the C
// library itself reads them; an empty variable is not set.
TEST(LocaleCharset, NamesDecideWhereNoLocaleCouldBeLoaded) {
  struct Case {
    const char* what;
    LocaleVariables variables;
    bool utf8;
  };
  // The codeset is what stands between the point and any @, compared whole: de_DE.UTF-8@euro
  // yields UTF-8, while xx.UTF-80 and en_US@UTF-8 do not.
  const Case cases[] = {
      {"nothing set: the C locale", {}, false},
      {"LANG=C.UTF-8", {nullptr, nullptr, "C.UTF-8"}, true},
      {"LANG=en_US.UTF-8", {nullptr, nullptr, "en_US.UTF-8"}, true},
      {"LANG=C.utf8", {nullptr, nullptr, "C.utf8"}, true},
      {"LANG=de_DE.UTF-8@euro", {nullptr, nullptr, "de_DE.UTF-8@euro"}, true},
      {"LANG=C", {nullptr, nullptr, "C"}, false},
      {"LANG=POSIX", {nullptr, nullptr, "POSIX"}, false},
      {"LANG=en_US without a codeset", {nullptr, nullptr, "en_US"}, false},
      {"LANG=en_US.ISO-8859-1", {nullptr, nullptr, "en_US.ISO-8859-1"}, false},
      {"LANG=ru_RU.KOI8-R", {nullptr, nullptr, "ru_RU.KOI8-R"}, false},
      {"a codeset that only begins as UTF-8", {nullptr, nullptr, "xx.UTF-80"}, false},
      {"UTF-8 only in the modifier", {nullptr, nullptr, "en_US@UTF-8"}, false},
      {"LC_ALL=C over LANG=C.UTF-8", {"C", nullptr, "C.UTF-8"}, false},
      {"LC_ALL=C.UTF-8 over LANG=C", {"C.UTF-8", nullptr, "C"}, true},
      {"LC_CTYPE=C.UTF-8 over LANG=C", {nullptr, "C.UTF-8", "C"}, true},
      {"LC_CTYPE=POSIX over LANG=C.UTF-8", {nullptr, "POSIX", "C.UTF-8"}, false},
      {"LC_ALL over LC_CTYPE", {"en_GB.ISO-8859-15", "C.UTF-8", "C.UTF-8"}, false},
      {"an empty LC_ALL is not set", {"", nullptr, "C.UTF-8"}, true},
      {"an empty LC_CTYPE is not set", {nullptr, "", "en_US.UTF-8"}, true},
  };
  for (const auto& c : cases) {
    // The null codeset stands for a locale that could not be loaded.
    EXPECT_EQ(DrawsInUtf8(nullptr, c.variables), c.utf8) << c.what;
  }
}

TEST(LocaleCharset, CharacterLocaleNameIsTheFirstSetVariable) {
  EXPECT_EQ(CharacterLocaleName({}), "");
  EXPECT_EQ(CharacterLocaleName({"", "", "fr_FR.UTF-8"}), "fr_FR.UTF-8");
  // The search stops at the first set variable, even when a later one names UTF-8.
  EXPECT_EQ(CharacterLocaleName({"", "C", "fr_FR.UTF-8"}), "C");
  EXPECT_EQ(CharacterLocaleName({"POSIX", "C", "fr_FR.UTF-8"}), "POSIX");
}

}  // namespace
}  // namespace talvexor::platform
