/*
 * Checks the choice of language, the catalogue path and the formatting as plain functions, then
 * runs the real setup against the Italian catalogue. That last test needs the catalogue built
 * beside the test program and changes the locale of the whole process.
 */
#include "platform/i18n.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace vok::i18n {
namespace {

TEST(I18n, TheLocaleNamesTheLanguageAndCMeansEnglish) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::optional<std::string> language;
  };
  // The rows cover precedence, empty values that fall through to the next variable, the English
  // locales, and a name that is empty once its codeset is cut.
  const Case cases[] = {
      {nullptr, nullptr, "it_IT.UTF-8", "it_IT"},
      {nullptr, "it_IT.UTF-8@euro", "en_US.UTF-8", "it_IT"},
      {"de_DE", "it_IT.UTF-8", "it_IT.UTF-8", "de_DE"},
      {"", "", "it", "it"},
      {nullptr, nullptr, "C", std::nullopt},
      {nullptr, nullptr, "POSIX", std::nullopt},
      {"C.UTF-8", nullptr, "it_IT.UTF-8", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, nullptr, ".UTF-8", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(languageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language)
        << (c.lang != nullptr ? c.lang : "(none)");
  }
}

TEST(I18n, CataloguesAreLookedForBesideTheProgramsFolder) {
  EXPECT_EQ(catalogueFolder("/opt/vok/bin/vokcli"), "/opt/vok/share/locale");
  EXPECT_EQ(catalogueFolder("/work/build/default/bin/vokserver"),
            "/work/build/default/share/locale");
}

TEST(I18n, FormatFillsAMessage) {
  EXPECT_EQ(format("job %d ended with %s", 12, "done"), "job 12 ended with done");
  EXPECT_EQ(format("%s", ""), "");
  // A length well beyond a small fixed buffer shows that the result is sized from the measured
  // length.
  EXPECT_EQ(format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

TEST(I18n, TheItalianCatalogueOfThisBuildIsFound) {
  // This test program stands in bin/ of the build, as the tools do.
  vok::testing::ScopedEnv all("LC_ALL", "it_IT.UTF-8");
  // An empty LANGUAGE counts as unset, so a value from the developer's own environment cannot
  // choose another catalogue. The test then works whether or not it_IT is installed.
  vok::testing::ScopedEnv language("LANGUAGE", "");
  setUp();
  EXPECT_STREQ(tr("no command given"), "manca il comando");
  EXPECT_STREQ(tr("a message no catalogue has"), "a message no catalogue has");
}

}  // namespace
}  // namespace vok::i18n
