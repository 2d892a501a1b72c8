/*
 * Checks both escape styles on the same inputs through the default message style and escaped_html,
 * then the cut at 40 characters.
 */
#include "frame/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quantomat {
namespace {

TEST(OutsideTextTest, ControlBytesAndBytesThatAreNoUtf8AreEscapedInEachStyle) {
  struct escape_case {
    // A std::string, since one case holds a NUL; that case gives its length, 7, because a plain
    // literal would end at the NUL.
    std::string text;
    std::string message;  // escaped, whole
    std::string html;
  };
  const escape_case cases[] = {
      {"plain Grüße", "plain Grüße", "plain Grüße"},
      {"\x1b[31mred", "\\x1B[31mred", "&#x1B;[31mred"},
      {"bell\a cr\r tab\t lf\n", "bell\\x07 cr\\x0D tab\\x09 lf\\x0A", "bell&#x07; cr&#x0D; tab\t lf\n"},
      {"del\x7f", "del\\x7F", "del&#x7F;"},
      {"c1 \xC2\x9B", "c1 \\xC2\\x9B", "c1 &#x9B;"},
      {"latin-1 \xE4", "latin-1 \\xE4", "latin-1 \xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \\xE2\\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"<a href='x'>&\"</a>", "<a href='x'>&\"</a>", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;"},
      {std::string("nul\0end", 7), "nul\\x00end", "nul&#x00;end"},
  };
  for (const escape_case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.message) << c.text;
    EXPECT_EQ(escaped_html(c.text), c.html) << c.text;
  }
}

TEST(OutsideTextTest, QuotedValuesAreCutAfterFortyCharactersAndPathsNever) {
  // Well above the limit of 40, so quoted_text must cut it while escaped, whose default limit is
  // kWhole, returns it unchanged.
  const std::string long_text(100, 'x');
  EXPECT_EQ(quoted_text(long_text), "\"" + std::string(40, 'x') + "...\"");
  EXPECT_EQ(escaped(long_text), long_text);
  // An escaped byte counts as one character.
  EXPECT_EQ(quoted_text(std::string(40, '\a') + "y"), "\"" + [] {
              // Each BEL grows to four characters, so 160 are expected before the dots; the "y" is
              // the 41st character and causes the cut.
              std::string s;
              for (int i = 0; i < 40; ++i) s += "\\x07";
              return s;
            }() + "...\"");
}

}  // namespace
}  // namespace quantomat
