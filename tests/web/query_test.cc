/*
 * Checks how a request target is split and percent-decoded, how a query is encoded again, and how
 * HTML and UTF-8 are handled. Most checks run over tables of input and expected result, with a
 * trace of the input so that a failure names its row. Bytes outside UTF-8 are expected to come
 * back as U+FFFD, one for each byte.
 */
#include "web/query.h"

#include <gtest/gtest.h>

namespace quantomat::web {
namespace {

// The path and query are compared for faulty targets too, so a row also fixes what is left after a
// fault: a malformed "%zz" stays as typed, while a pair whose name is not UTF-8 is dropped. An
// empty fault_name stands for a fault that belongs to no named field, as in the path.
struct target_case {
  std::string_view target;
  std::string_view path;
  std::vector<query_pair> query;
  std::string_view fault_name;  // the name of the first fault
  std::string_view fault;       // a part of its message; empty for none
};

TEST(ParseTargetTest, DecodesStrictlyAndNamesEveryFault) {
  const target_case cases[] = {
      {"/", "/", {}, "", ""},
      {"/festgeld?kapital=10.000%2C50&von=05.01.1996", "/festgeld",
       {{"kapital", "10.000,50"}, {"von", "05.01.1996"}}, "", ""},
      {"/ratenplan?zins=5+6%2C5+8", "/ratenplan", {{"zins", "5 6,5 8"}}, "", ""},
      {"/r?titel1=Gr%C3%BC%C3%9Fe&titel2=", "/r", {{"titel1", "Grüße"}, {"titel2", ""}}, "", ""},
      {"/r?a&&b=1&", "/r", {{"a", ""}, {"b", "1"}}, "", ""},
      {"/r?x=%zz", "/r", {{"x", "%zz"}}, "x", "Prozentkodierung"},
      {"/r?x=%4", "/r", {{"x", "%4"}}, "x", "Prozentkodierung"},
      {"/r?x=%FF", "/r", {{"x", "\xEF\xBF\xBD"}}, "x", "UTF-8"},
      {"/r?x=%C0%AF", "/r", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD"}}, "x", "UTF-8"},  // overlong "/"
      {"/r?x=%ED%A0%80", "/r", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}, "x", "UTF-8"},
      {"/r?x=a%1Bb", "/r", {{"x", "a\x1b" "b"}}, "x", "Steuerzeichen"},
      {"/r?x=a%00", "/r", {{"x", std::string("a\0", 2)}}, "x", "Steuerzeichen"},
      {"/r?%FF=1", "/r", {}, "", "Feldname"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/../../etc/passwd", {}, "", ""},
      {"/a%zz", "/a%zz", {}, "", "Pfad"},
  };
  for (const target_case& c : cases) {
    SCOPED_TRACE(std::string(c.target));
    const address a = parse_target(c.target);
    EXPECT_EQ(a.path, c.path);
    EXPECT_EQ(a.query, c.query);
    if (c.fault.empty()) {
      // The streamed message is evaluated only when the check fails, that is when there is a first
      // fault to show.
      EXPECT_TRUE(a.faults.empty()) << a.faults.front().message;
    } else {
      // ASSERT leaves the whole test here, as front() below needs at least one fault; the rows
      // after a failing one are then not run.
      ASSERT_FALSE(a.faults.empty());
      EXPECT_EQ(a.faults.front().name, c.fault_name);
      EXPECT_NE(a.faults.front().message.find(c.fault), std::string::npos) << a.faults.front().message;
    }
  }
}

TEST(EncodeQueryTest, EncodesAsAFormAndDecodesBack) {
  const std::vector<query_pair> pairs = {
      {"zins", "5 6,5 8"}, {"start", "03/1996"}, {"titel1", "Grüße & <Ärger>?=#"}, {"leer", ""}};
  const std::string query = encode_query(pairs);
  EXPECT_EQ(query,
            "zins=5+6%2C5+8&start=03%2F1996&titel1=Gr%C3%BC%C3%9Fe+%26+%3C%C3%84rger%3E%3F%3D%23"
            "&leer=");
  // Comparing whole vectors also holds the order of the pairs and the empty value of "leer".
  EXPECT_EQ(parse_target("/x?" + query).query, pairs);
}

TEST(EscapeHtmlTest, EscapesMarkupAndReplacesInvalidBytes) {
  // Text that already looks escaped is escaped once more: "&amp;" becomes "&amp;amp;".
  EXPECT_EQ(escape_html("<b a=\"1\" b='2'>&amp;</b>"),
            "&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;amp;&lt;/b&gt;");
  // \xFF can begin no character, and \xC3 lacks its second byte at the end of the text; each
  // becomes one U+FFFD.
  EXPECT_EQ(escape_html("Zins \xFF\xC3"), "Zins \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(escape_html("Grüße ─"), "Grüße ─");
  EXPECT_TRUE(is_utf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

struct utf8_case {
  std::string_view bytes;
  bool utf8;  // as python3's strict decoder judges it
};

TEST(IsUtf8Test, TakesEachCharacterOnlyInItsShortestForm) {
  // The rows sit on both sides of each limit: C1 BF would be U+007F in two bytes and fails, C2 80
  // is U+0080 and passes.
  const utf8_case cases[] = {
      {"\x7F", true},
      {"\xC2\x80", true},                  // U+0080, the least of two bytes
      {"\xDF\xBF", true},
      {"\xC1\xBF", false},                 // overlong U+007F
      {"\xE0\xA0\x80", true},              // U+0800
      {"\xE0\x9F\xBF", false},             // overlong U+07FF
      {"\xED\x9F\xBF", true},              // U+D7FF, below the surrogates
      {"\xED\xA0\x80", false},             // U+D800, a surrogate
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},          // U+10000
      {"\xF0\x8F\xBF\xBF", false},         // overlong U+FFFF
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},                     // a continuation byte alone
      {"\xE2\x82", false},                 // cut at the end
      {"a\xF0\x9F\x98", false},
  };
  for (const utf8_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(is_utf8(c.bytes), c.utf8);
    // Ties the two functions together: valid_utf8 must leave a text unchanged exactly when is_utf8
    // accepts it.
    EXPECT_EQ(valid_utf8(c.bytes) == c.bytes, c.utf8);
  }
  // Each byte of a broken sequence is replaced on its own.
  EXPECT_EQ(valid_utf8("\xE2\x82" "A\xC3\xA4"), "\xEF\xBF\xBD\xEF\xBF\xBD" "A\xC3\xA4");
}

}  // namespace
}  // namespace quantomat::web
