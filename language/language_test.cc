// The choice of the language from the environment, texts in both languages
// and the nearest name for a typo.
#include "language/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quantomat::language {
namespace {

// Each case's map is the whole environment the function sees, so the result does not depend on the
// machine running the test.
TEST(LanguageTest, TheFirstVariableThatIsSetDecides) {
  struct environment_case {
    std::string_view name;
    std::map<std::string, std::string> variables;
    spoken expected;
  };
  const environment_case cases[] = {
      {"Unset", {}, spoken::german},
      {"CUtf8", {{"LANG", "C.UTF-8"}}, spoken::german},
      {"C", {{"LC_ALL", "C"}}, spoken::german},
      {"Posix", {{"LANG", "POSIX"}}, spoken::german},
      {"German", {{"LANG", "de_DE.UTF-8"}}, spoken::german},
      {"EnglishLang", {{"LANG", "en_US.UTF-8"}}, spoken::english},
      {"EnglishBare", {{"LANG", "en"}}, spoken::english},
      {"NotEnglishButStartsWithEn", {{"LANG", "eng"}}, spoken::german},
      {"LcAllBeforeLang", {{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, spoken::german},
      {"LcMessagesBeforeLang", {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
       spoken::english},
      {"LcAllBeforeLcMessages", {{"LC_ALL", "de_AT.UTF-8"}, {"LC_MESSAGES", "en_GB"}},
       spoken::german},
      {"EmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, spoken::english},
      {"LanguageFirst", {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, spoken::english},
      {"LanguageListGermanFirst", {{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}},
       spoken::german},
      {"LanguageListOtherFirst", {{"LANGUAGE", "fr:en_GB"}, {"LANG", "C.UTF-8"}}, spoken::english},
      {"LanguageWithNeither", {{"LANGUAGE", "fr"}, {"LANG", "en_US.UTF-8"}}, spoken::english},
      {"EmptyLanguage", {{"LANGUAGE", ""}, {"LANG", "C"}}, spoken::german},
  };
  for (const environment_case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // A missing variable gives a null pointer and an empty one gives "", so both ways of being
    // unset are covered. The pointer stays valid because the case outlives the call.
    const spoken got = from_environment([&](const char* name) -> const char* {
      const auto it = c.variables.find(name);
      return it == c.variables.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, c.expected);
  }
}

constexpr phrase kBetween{"{0} liegt nicht zwischen {1} und {2}", "{0} is not between {1} and {2}"};
constexpr phrase kRate{"Zinssatz {0}: {1}", "rate {0}: {1}"};
// The two languages take the arguments in opposite order, which shows that they are placed by
// number and not by position.
constexpr phrase kSwapped{"{1} vor {0}", "{0} after {1}"};

TEST(TextTest, APhraseWithItsArgumentsInEitherLanguage) {
  const text t(kBetween, "\"7\"", "1", "5");
  EXPECT_EQ(t.german(), "\"7\" liegt nicht zwischen 1 und 5");
  EXPECT_EQ(t.english(), "\"7\" is not between 1 and 5");
  // A text as an argument follows the language asked of the outer text, so the inner sentence must
  // change along with the outer one.
  const text nested(kRate, "2", t);
  EXPECT_EQ(nested.german(), "Zinssatz 2: \"7\" liegt nicht zwischen 1 und 5");
  EXPECT_EQ(nested.english(), "rate 2: \"7\" is not between 1 and 5");
  EXPECT_EQ(text(kSwapped, "a", "b").german(), "b vor a");
  const text both = text::joined({nested, text("x")}, "; ");
  EXPECT_EQ(both.english(), "rate 2: \"7\" is not between 1 and 5; x");
  EXPECT_EQ(text("wörtlich").english(), "wörtlich");
  EXPECT_TRUE(text().empty());
  // Having a phrase is enough to be not empty, even when its arguments are missing.
  EXPECT_FALSE(text(kRate).empty());
}

TEST(TextTest, APhraseFaultNamesAMissingLanguageOrArgument) {
  EXPECT_EQ(phrase_fault(kBetween), "");
  EXPECT_EQ(phrase_fault(kSwapped), "");
  EXPECT_NE(phrase_fault({"nur deutsch", ""}), "");
  EXPECT_NE(phrase_fault({"", "english only"}), "");
  // {1} occurs in the German only, which is a fault although both languages are filled in.
  EXPECT_NE(phrase_fault({"{0} und {1}", "{0} only"}), "");
}

TEST(NearestTest, ATypoGetsTheNearestNameAndAFarNameNone) {
  constexpr std::string_view names[] = {"ratenplan", "einmalplan", "zielkapital", "zielrente",
                                        "festgeld",  "render",     "serve"};
  struct typo_case {
    std::string_view typed;
    std::string_view expected;
  };
  // The limits follow the typed length: "serv" has four characters and may be one step away,
  // "ratenpaln" has nine and may be two away, and "rp" with two gets no guess.
  const typo_case cases[] = {
      {"ratenpaln", "ratenplan"},   // two neighbours swapped
      {"ratnplan", "ratenplan"},    // one left out
      {"festgeld", ""},             // a name itself is no typo
      {"Festgeld", "festgeld"},     // in another case it is the nearest
      {"festgelt", "festgeld"},     // one changed
      {"zielrnte", "zielrente"},
      {"zielkaptial", "zielkapital"},
      {"einmalplna", "einmalplan"},
      {"rendr", "render"},
      {"serv", "serve"},
      {"zielx", ""},                // two steps from zielrente's start, but far from all
      {"sparplan", ""},
      {"rp", ""},                   // too short to guess
      {"xyz", ""},
      {"", ""},
  };
  constexpr std::string_view methods[] = {"30/360", "act/360", "act/365"};
  // Changing the last 6 to 0 or to 5 costs one step each, and nearest treats the two methods as
  // different things.
  EXPECT_EQ(nearest("act/366", methods), "");  // as near to act/360 as to act/365
  // Swapping 5 and 6 reaches act/365 in one step, while act/360 needs two substitutions, so there
  // is no tie.
  EXPECT_EQ(nearest("act/356", methods), "act/365");
  for (const typo_case& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    EXPECT_EQ(nearest(c.typed, names), c.expected);
  }
  // Spellings of one thing equally near are no tie; of two things they are.
  constexpr std::string_view spellings[] = {"deutsch", "deutsche", "30/360", "30/360e"};
  // The first three spellings share group 0, so only "30/360e" can tie with one of them.
  constexpr int group[] = {0, 0, 0, 1};
  // Dropping the x gives "deutsch" and changing it to e gives "deutsche". Both lie in group 0, so
  // the first one, place 0, is kept.
  EXPECT_EQ(nearest_of("deutschx", spellings, group), 0u);  // one step from both deutsch spellings
  EXPECT_EQ(nearest_of("30/360x", spellings, group), std::nullopt);  // one step from either method
  // "30/360" is found first at two steps, a swap and a deletion; "30/360e" then replaces it at one
  // step, the swap alone.
  EXPECT_EQ(nearest_of("30/306e", spellings, group), 3u);
  EXPECT_EQ(nearest_of("deutsch", spellings, group), std::nullopt);  // a name itself
}

}  // namespace
}  // namespace quantomat::language
