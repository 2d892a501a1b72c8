// The pages as a function of the request, without sockets.
#include "web/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "launcher/launcher.h"
#include "render/render.h"
#include "tests/report_bytes.h"
#include "tests/web/web_cases.h"
#include "web/drawing.h"
#include "web/query.h"

namespace quantomat::web {
namespace {

using testing::same_report;
using testing::web_case;
using testing::web_cases;


// Returns the value of the first header whose name matches exactly, upper and lower case included.
// A missing header gives an empty string, so comparing the result with a non-empty value also
// checks that the header is there.
std::string header(const response& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return {};
}

// An empty part is found in any text. The bad-value cases below rely on this: an empty expected
// message leaves the wording open and still passes this check.
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The markup of a form field, from its opening div to the next one.
std::string field_of(const std::string& page, std::string_view name) {
  // The label is the anchor because its for attribute holds the input's name. The closing quote
  // belongs to the search text, so a longer name with the same beginning does not match. A page
  // without the field gives an empty string, which some tests use to show that a field is absent.
  const std::size_t at = page.find("<label for=\"f-" + std::string(name) + "\"");
  if (at == std::string::npos) return {};
  // Searches backwards from the label, so the result begins at the field's own div and includes
  // its class, where "invalid" is looked for.
  const std::size_t start = page.rfind("<div class=\"field", at);
  // The first closing tag after the label ends the field. This holds as long as the markup of a
  // field nests no further div; with one inside, the text after it would be cut off.
  const std::size_t end = page.find("</div>", at);
  return page.substr(start, end - start);
}

// The decoded inputs of a query, as the launcher takes them.
launcher::inputs inputs_of(std::string_view query) {
  launcher::inputs in;
  // The parser takes a whole target, so the query gets a dummy path, of which nothing is used.
  // Decoding here with the same parser as the address keeps "5%2C5" and "5+6" equal to what a
  // browser's request means.
  for (auto& [name, value] : parse_target("/x?" + std::string(query)).query) in[name] = value;
  return in;
}

// Checks that certain links are present, not that there are no others, so a further report on the
// index page does not fail it.
TEST(PagesTest, IndexLinksTheFiveReports) {
  const response r = respond("GET", "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
  // The pattern runs from the opening tag through the closing quote and bracket, so a link to
  // "/festgeld.pdf" or one with more attributes would not count as the link to "/festgeld".
  for (const char* name : {"ratenplan", "einmalplan", "zielkapital", "zielrente", "festgeld"}) {
    EXPECT_TRUE(contains(r.body, "<a href=\"/" + std::string(name) + "\">")) << name;
  }
  EXPECT_TRUE(contains(r.body, "name=\"viewport\""));
  EXPECT_TRUE(contains(r.body, "@media print"));
}

// Reports and options are read from the launcher's own lists, so an option added there is demanded
// of the form at once, with the label the launcher gives it.
TEST(PagesTest, EachFormHasTheGermanLabelOfEachInput) {
  for (const launcher::report_kind report : launcher::all_reports()) {
    const std::string name(launcher::name_of(report));
    SCOPED_TRACE(name);
    // A request without a query is an unfilled form: status 200 and no messages, although inputs
    // that a report needs are missing. The same form with a bad value answers 400.
    const response r = respond("GET", "/" + name);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(contains(r.body, "<form method=\"get\" action=\"/" + name + "\">"));
    EXPECT_FALSE(contains(r.body, "class=\"message\"")) << "an empty form shows no message";
    for (const launcher::option_info& o : launcher::options_of(report)) {
      // The web never prints, and always shows the Rechenweg.
      if (o.name == "ausgabe" || o.name == "rechenweg") {
        EXPECT_EQ(field_of(r.body, o.name), "") << o.name;
        continue;
      }
      const std::string field = field_of(r.body, o.name);
      // The label is escaped before the comparison because the page holds it as HTML. The leading
      // bracket and the closing tag make it the whole text of the label, not a part of it.
      EXPECT_TRUE(contains(field, ">" + escape_html(launcher::label_of(o)) + "</label>"))
          << o.name;
      EXPECT_TRUE(contains(field, "name=\"" + std::string(o.name) + "\"")) << o.name;
    }
  }
  // An input with a default shows it as the chosen option of the empty form, here "N" for no
  // Kapitalverzehr.
  const response goal = respond("GET", "/zielkapital");
  EXPECT_TRUE(contains(field_of(goal.body, "kapitalverzehr"),
                       "<option value=\"N\" selected>ohne Kapitalverzehr</option>"));
}

TEST(PagesTest, TheCurrencyByDateOrChoiceNamesTheChartAndNoLabelContradictsIt) {
  struct currency_case {
    std::string query;  // appended to the inputs of a ratenplan
    std::string_view selected;
    bool euro;  // the report and its chart
  };
  // The option has an empty value, so sending the form unchanged gives "waehrung=", which must
  // mean the same as leaving the input out. The cases below hold a view of this string, so it has
  // to outlive them.
  const std::string by_date = "<option value=\"\" selected>nach Datum (DM vor 2002)</option>";
  const currency_case cases[] = {
      // Not given: the date decides, and the choice says so.
      {"&start=03%2F1996", by_date, false},
      {"&start=01%2F2002", by_date, true},
      {"&start=03%2F1996&waehrung=", by_date, false},
      {"&start=03%2F1996&waehrung=DM", "<option value=\"DM\" selected>DM</option>", false},
      {"&start=03%2F1996&waehrung=EUR", "<option value=\"EUR\" selected>EUR</option>", true},
      {"&start=03%2F2026&waehrung=DM", "<option value=\"DM\" selected>DM</option>", false},
  };
  // The title contains "DM" on purpose. A check for the bare unit would find it in a EUR report
  // too, which is why the chart is recognised by its full heading.
  const std::string inputs = "titel1=Plan+in+DM&einzahlung=100&laufzeit=3&zins=5+6+7";
  // The last case sets choice against date: a start in 2026 would give EUR, but the chosen DM
  // wins. The fifth does the reverse for 1996.
  for (const currency_case& c : cases) {
    SCOPED_TRACE(c.query);
    const response r = respond("GET", "/ratenplan?" + inputs + c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    // The label holds whatever is chosen, before and after the form is sent.
    EXPECT_TRUE(contains(field_of(r.body, "einzahlung"), ">Monatliche Einzahlung (DM oder EUR)</label>"));
    const std::string waehrung = field_of(r.body, "waehrung");
    EXPECT_TRUE(contains(waehrung, ">Währung</label>"));
    EXPECT_TRUE(contains(waehrung, c.selected)) << waehrung;
    EXPECT_TRUE(contains(waehrung, "Ohne Wahl rechnet ein Bericht, der vor dem 01.01.2002 beginnt, in DM, sonst in EUR."));
    // Both headings are checked against the same flag, so a page with neither or with both fails.
    EXPECT_EQ(contains(r.body, "Kapital am Ende jedes Jahres in EUR"), c.euro);
    EXPECT_EQ(contains(r.body, "Kapital am Ende jedes Jahres in DM"), !c.euro);
    // The title is the person's text, in either currency.
    EXPECT_TRUE(contains(r.body, "Plan in DM"));
  }
  // No page names a unit in a label.
  for (const char* path : {"/festgeld", "/festgeld?waehrung=EUR", "/festgeld?kapital=x&waehrung=EUR",
                           "/zielkapital?sparjahr=2026", "/zielrente?waehrung=DM"}) {
    const response r = respond("GET", path);
    // Matches a label that ends in "(DM)" or "(EUR)". The neutral "(DM oder EUR)" passes, since
    // the bracket must hold one unit alone.
    EXPECT_FALSE(std::regex_search(r.body, std::regex("<label[^>]*>[^<]*\\((DM|EUR)\\)</label>"))) << path;
  }
  // An amount typed in the other unit is a fault that names the report's.
  const response other = respond("GET", "/festgeld?kapital=10.000+DM&zinssatz=3&von=01.01.2026&bis=01.01.2027&verzinsung=J");
  // The plus signs decode to spaces, so the message quotes "10.000 DM". The report begins in 2026
  // and no currency is chosen, which makes it a EUR report and the typed unit a contradiction.
  EXPECT_EQ(other.status, 400);
  EXPECT_TRUE(contains(field_of(other.body, "kapital"),
                       "&quot;10.000 DM&quot; ist in DM, der Bericht rechnet aber in EUR"))
      << field_of(other.body, "kapital");
  // An unknown currency is named at its field.
  const response unknown = respond("GET", "/ratenplan?" + inputs + "&waehrung=USD");
  // These inputs also lack a start, so the request is incomplete as well. The check therefore
  // looks at the currency's own field and not at the page's messages as a whole.
  EXPECT_EQ(unknown.status, 400);
  EXPECT_TRUE(contains(field_of(unknown.body, "waehrung"),
                       "&quot;USD&quot; ist keine Währung der Berichte; geben Sie DM oder EUR an"))
      << field_of(unknown.body, "waehrung");
}

TEST(PagesTest, AResultShowsItsKeyFiguresAboveTheReportAndFestgeldItsTerms) {
  // 10.000 EUR at 3 % from 01.01.2026 for one whole year of its own 365
  // days under act/360: rnd(10.000 * 3 * 365 / 36.000) = 304,17.
  const response r = respond("GET", "/festgeld?kapital=10.000&zinssatz=3&von=01.01.2026&bis=01.01.2027"
                                    "&verzinsung=J&zinsmethode=euro&titel2=");
  ASSERT_EQ(r.status, 200) << r.body;
  // The key figures are found by position, since their place matters: they have to come before the
  // report in the page.
  const std::size_t figures = r.body.find("<dl class=\"kennzahlen\">");
  ASSERT_NE(figures, std::string::npos);
  EXPECT_LT(figures, r.body.find("<div class=\"report\">"));
  // One unbroken string covers both entries and the end of the list, so it fixes their order and
  // that nothing follows them. The second is the first plus the capital: 10.000,00 + 304,17 =
  // 10.304,17.
  EXPECT_TRUE(contains(r.body, "<div><dt>Zinsertrag</dt><dd>304,17 EUR</dd></div>"
                               "<div><dt>Auszahlungsbetrag</dt><dd>10.304,17 EUR</dd></div></dl>"));
  // The empty second title line names the terms in the report.
  EXPECT_TRUE(contains(r.body, "act/360 (Euro-Zinsmethode), jährliche Gutschrift"));
  EXPECT_TRUE(contains(field_of(r.body, "titel2"),
                       "Leer gelassen nennt sie die Zinsmethode und die Gutschrift."));
  // A title given stands.
  const response titled = respond("GET", "/festgeld?kapital=10.000&zinssatz=3&von=01.01.2026"
                                         "&bis=01.01.2027&verzinsung=J&titel2=Angebot+Bank+A");
  ASSERT_EQ(titled.status, 200);
  EXPECT_TRUE(contains(titled.body, "Angebot Bank A"));
  // The searched text starts at the closing bracket of the method's name. The name alone may stand
  // elsewhere on the page, for instance in the field's hint or choices, while bracket, comma and
  // Gutschrift together come from the generated title line.
  EXPECT_FALSE(contains(titled.body, "Zinsmethode), jährliche Gutschrift"));
  // The table reports show their rows, and no summary.
  const response plan = respond("GET", "/ratenplan?einzahlung=100&start=01%2F2026&laufzeit=2&zins=1+2+3");
  ASSERT_EQ(plan.status, 200);
  EXPECT_FALSE(contains(plan.body, "<dl class=\"kennzahlen\">"));
}

// The download is compared with two sources, the module's bytes and the launcher's build. If one
// comparison fails and the other holds, that tells on which side the difference lies.
TEST(PagesTest, TextDownloadIsWhatTheModuleWritesForTheFigures) {
  for (const web_case& c : web_cases()) {
    SCOPED_TRACE(c.name);
    const response r = respond("GET", "/" + c.report + ".txt?" + c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.content_type, "text/plain; charset=IBM437");
    // The file name is the same for every report, unlike the PDF and CSV downloads, which are
    // named after theirs.
    EXPECT_EQ(header(r, "Content-Disposition"), "attachment; filename=\"QUANTOMA.TXT\"");
    EXPECT_TRUE(same_report(testing::module_bytes(c, '4'), r.body));

    // The same bytes as the launcher builds from the same inputs.
    const launcher::preparation p =
        launcher::prepare(*launcher::report_named(c.report), inputs_of(c.query));
    // An assertion that stops the test, because the report is dereferenced in the next statement.
    ASSERT_TRUE(p.report);
    // The prepared report is switched to the report_file mode before it is built. Bytes built in
    // another mode are not what the text download has to match.
    const launcher::built_report built =
        launcher::build(launcher::with_mode(*p.report, report_mode::report_file));
    EXPECT_TRUE(same_report(built.bytes, r.body));
  }
}

TEST(PagesTest, ResultPageShowsTheReportWithEmphasisAndLinksItsDownloads) {
  for (const web_case& c : web_cases()) {
    SCOPED_TRACE(c.name);
    const response r = respond("GET", "/" + c.report + "?" + c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    // The expected markup is made from the module's bytes by the same renderer, so this test
    // covers which report the page holds and that it is complete, while the look of the markup is
    // left to the renderer.
    const std::string fragment =
        render::html_fragment(render::read_report(testing::module_bytes(c, '2')));
    EXPECT_TRUE(contains(r.body, fragment));
    // The links carry the same inputs: following them gives the same report.
    for (const std::string ext : {".txt", ".pdf"}) {
      const std::string href = "href=\"/" + c.report + ext + "?";
      const std::size_t at = r.body.find(href);
      ASSERT_NE(at, std::string::npos) << ext;
      // The offset 6 skips the characters of href=" and the link then runs to the next quote. For
      // a link to "/festgeld.txt?kapital=1" this yields just that target, ready to be requested.
      std::string link = r.body.substr(at + 6, r.body.find('"', at + 6) - at - 6);
      // Ampersands are escaped inside the attribute. A browser decodes them before it follows the
      // link, so this must happen here too, or the second input would arrive under the name
      // "amp;..." and be refused.
      for (std::size_t amp; (amp = link.find("&amp;")) != std::string::npos;) link.replace(amp, 5, "&");
      // The text link is followed and its bytes compared. For the PDF this test asks only that the
      // link exists; its content is looked at in other tests.
      if (ext == ".txt") {
        EXPECT_TRUE(same_report(testing::module_bytes(c, '4'), respond("GET", link).body));
      }
    }
  }
}

// Under the report stands how its figures came about, one block of text
// each; the PDF has it on pages of its own when the address asks for it.
TEST(PagesTest, ResultPageShowsTheRechenwegUnderTheReport) {
  const response r = respond("GET", "/ratenplan?einzahlung=100&start=03%2F1996&laufzeit=3&agio=5&zins=5+6%2C5+8");
  ASSERT_EQ(r.status, 200) << r.body;
  const std::size_t report = r.body.find("<div class=\"report\">");
  const std::size_t heading = r.body.find("<h2>So wurde gerechnet</h2>");
  ASSERT_NE(report, std::string::npos);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_LT(report, heading);
  std::size_t blocks = 0;
  // Counting starts at the heading, so text blocks above it are left out. Each search begins one
  // character after the last match, without which it would find the same block forever.
  for (std::size_t at = heading; (at = r.body.find("<div class=\"textblock\"><pre>", at + 1)) != std::string::npos;) {
    ++blocks;
  }
  // The address gives three rates, 5, 6,5 and 8, so there are three blocks and one for the
  // explanation.
  EXPECT_EQ(blocks, 4u);  // the explanation and one block per rate
  // Worked out by hand: 95,00 DM a month after the premium, 30,875 DM of
  // interest in the first year at 5 %, rounded up.
  EXPECT_TRUE(std::regex_search(r.body.substr(heading),
                                std::regex(R"(\n +3/1997 +1\.140,00 +30,88 +1\.140,00 +30,88 +1\.170,88\n)")))
      << r.body.substr(heading, 3000);
  // The print rule that keeps a block from being split across two sheets of paper.
  EXPECT_TRUE(contains(r.body, "break-inside: avoid"));

  const std::string query = "einzahlung=100&start=03%2F1996&laufzeit=3&agio=5&zins=5+6%2C5+8";
  const response plain = respond("GET", "/ratenplan.pdf?" + query);
  const response with = respond("GET", "/ratenplan.pdf?" + query + "&rechenweg=ja");
  ASSERT_EQ(plain.status, 200);
  ASSERT_EQ(with.status, 200);
  // Counts the page objects of a PDF by their type entry. The entry must be followed by a line
  // break or a space, because the page tree's "/Type /Pages" begins with the same characters and
  // would be counted as a page.
  const auto pages = [](const std::string& pdf) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = pdf.find("/Type /Page\n", at)) != std::string::npos; ++at) ++count;
    for (std::size_t at = 0; (at = pdf.find("/Type /Page ", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  // Only "more pages" is asked, not a number, so a change to the layout does not break the test as
  // long as the Rechenweg still gets pages of its own.
  EXPECT_GT(pages(with.body), pages(plain.body));

  // The result page links to that PDF, since its form has no field for it.
  std::smatch link;
  // The raw string needs the delimiter "re" because the pattern itself contains a bracket followed
  // by a quote, which would end a plain raw string. The group captures the query, which must end
  // in rechenweg=ja. The match points into the body, so the response has to stay alive while it is
  // used.
  ASSERT_TRUE(std::regex_search(r.body, link, std::regex(R"re(href="/ratenplan\.pdf\?([^"]*rechenweg=ja)")re")))
      << r.body;
  const std::string linked = std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
  const response followed = respond("GET", "/ratenplan.pdf?" + linked);
  ASSERT_EQ(followed.status, 200);
  // The linked PDF has as many pages as the one asked for by hand, which shows that the link lost
  // neither the inputs nor the Rechenweg.
  EXPECT_EQ(pages(followed.body), pages(with.body));
}

TEST(PagesTest, PdfDownloadIsAPdf) {
  // The expected file name below is ratenplan.pdf, so the first web case has to be a ratenplan.
  // Putting another report at the front of the list would break this test.
  const web_case& c = web_cases().front();
  const response r = respond("GET", "/" + c.report + ".pdf?" + c.query);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/pdf");
  EXPECT_EQ(r.body.substr(0, 5), "%PDF-");
  EXPECT_EQ(header(r, "Content-Disposition"), "attachment; filename=\"ratenplan.pdf\"");
}

// The table of the report, as --tabelle writes it: figures worked out by
// hand (web_cases.cc, and launcher/expected_sheets.py for the ratenplan).
TEST(PagesTest, TableDownloadIsTheReportsTableAsCsv) {
  // The rows can be checked against each other: in the festgeld table 1000,00 + 10,33 = 1010,33,
  // which is the next row's Kapital vorher. The amounts have no dots between thousands, unlike
  // those on the page, and the lines end in CR LF.
  const struct {
    std::string_view name;  // of a web case
    std::string table;      // without the byte order mark
  } cases[] = {
      {"ratenplan of the manual page",
       "Jahr;Kapital zu 5,00 %;Kapital zu 6,50 %;Kapital zu 8,00 %\r\n"
       "1997;1170,88;1180,14;1189,40\r\n"
       "1998;2400,30;2436,99;2473,95\r\n"
       "1999;3691,19;3775,53;3861,27\r\n"},
      {"festgeld monthly on act/360",
       "Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher\r\n"
       "15.01.2001;15.02.2001;31;1000,00;10,33;1010,33\r\n"
       "15.02.2001;15.03.2001;28;1010,33;9,43;1019,76\r\n"
       "15.03.2001;20.03.2001;5;1019,76;1,70;1021,46\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases are looked up by name and not by position, so the list can be reordered. Renaming a
    // case there has to be repeated here, or the assertion below stops the test.
    const auto found = std::find_if(web_cases().begin(), web_cases().end(),
                                    [&](const web_case& w) { return w.name == c.name; });
    ASSERT_NE(found, web_cases().end());
    const response r = respond("GET", "/" + found->report + ".csv?" + found->query);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.content_type, "text/csv; charset=utf-8");
    EXPECT_EQ(header(r, "Content-Disposition"),
              "attachment; filename=\"" + found->report + ".csv\"");
    // The answer begins with the UTF-8 byte order mark, kept apart from the expected tables to
    // leave them readable. The comparison is exact, so an extra line or a different line end
    // fails.
    EXPECT_EQ(r.body, "\xEF\xBB\xBF" + c.table) << testing::visible(r.body);

    // The result page links to it with the same inputs.
    const response page = respond("GET", "/" + found->report + "?" + found->query);
    std::smatch link;
    // The pattern fixes the link's text and its path and captures the whole target. The dot and
    // the question mark are escaped because both have a meaning of their own in a regular
    // expression.
    ASSERT_TRUE(std::regex_search(
        page.body, link,
        std::regex("<a href=\"(/" + found->report + "\\.csv\\?[^\"]*)\">Tabelle als CSV</a>")))
        << page.body;
    const std::string href = std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
    EXPECT_EQ(respond("GET", href).body, r.body);
  }
  // A refused table is answered as plain text, not as CSV. The quotes around "abc" stand as they
  // are, while the HTML page would show them escaped.
  const response bad = respond("GET", "/festgeld.csv?kapital=abc");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.content_type, "text/plain; charset=utf-8");
  EXPECT_TRUE(bad.body.starts_with("kapital: \"abc\" ist kein Betrag")) << bad.body;
}

struct bad_case {
  std::string_view report;
  std::string_view query;
  std::string_view field;     // where the message stands
  // May be empty. Then the test asks that the field is marked and has a message, without fixing
  // what it says.
  std::string_view expected;  // a part of the message
};

TEST(PagesTest, BadValueGives400WithItsMessageAtItsField) {
  // Apart from the fault, the other inputs of a case are meant to be valid, so the message belongs
  // to the named field. In the first case the dot of "10.00" is followed by two digits, which is
  // neither a thousands group nor a German decimal.
  const bad_case cases[] = {
      // The launcher's own wording for a dot that is no group of three.
      {"festgeld", "kapital=10.00&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J", "kapital",
       "Dezimalstellen stehen nach einem Komma"},
      {"festgeld", "kapital=1000&zinssatz=5&von=31.02.2000&bis=01.01.2001&verzinsung=J", "von", ""},
      {"ratenplan", "einzahlung=100&start=03%2F1996&laufzeit=3&agio=5&zins=5+6", "zins", ""},
      {"zielkapital", "endkapital=50000&laufzeit=10&rendite=6&sparjahr=2000&kapitalverzehr=150",
       "kapitalverzehr", ""},
      {"festgeld", "titel1=Preis+%E2%9C%93&kapital=1000&zinssatz=5&von=01.01.2000&bis=01.01.2001"
                   "&verzinsung=J", "titel1", "✓"},
      // A misspelt choice gets the nearest one.
      {"festgeld", "kapital=1000&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J"
                   "&zinsmethode=act%2F356", "zinsmethode", "gemeint ist wohl \"act/365\""},
      // Faults of the address itself, at their field.
      {"festgeld", "kapital=%zz&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J", "kapital",
       "Prozentkodierung"},
      {"festgeld", "kapital=1%FF&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J", "kapital",
       "UTF-8"},
      {"festgeld", "titel1=a%1B%45b&kapital=1000&zinssatz=5&von=01.01.2000&bis=01.01.2001"
                   "&verzinsung=J", "titel1", "Steuerzeichen"},
      {"festgeld", "kapital=1000&kapital=2000&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J",
       "kapital", "mehrmals in der Adresse"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + "?" + std::string(c.query));
    const response page = respond("GET", "/" + std::string(c.report) + "?" + std::string(c.query));
    EXPECT_EQ(page.status, 400);
    const std::string field = field_of(page.body, c.field);
    // Three things have to agree at the field: the class that marks it, the message element with
    // the id made from the input's name, and the text. A message at another field fails, since
    // only this field's markup is searched.
    EXPECT_TRUE(contains(field, "class=\"field invalid\"")) << field;
    EXPECT_TRUE(contains(field, "<p class=\"message\" id=\"m-" + std::string(c.field) + "\">"))
        << field;
    EXPECT_TRUE(contains(field, escape_html(c.expected))) << field;
    EXPECT_FALSE(contains(page.body, "class=\"result\"")) << "no report for a bad value";

    // The downloads refuse the same query with the same message, as plain text with the input's
    // name in front. A download must never deliver a file for values that the page rejects.
    for (const char* ext : {".txt", ".pdf", ".csv"}) {
      const response download =
          respond("GET", "/" + std::string(c.report) + ext + "?" + std::string(c.query));
      EXPECT_EQ(download.status, 400) << ext;
      EXPECT_EQ(download.content_type, "text/plain; charset=utf-8");
      EXPECT_TRUE(contains(download.body, std::string(c.field) + ": ")) << download.body;
      EXPECT_TRUE(contains(download.body, c.expected)) << download.body;
    }
  }
}

TEST(PagesTest, LauncherMessagesStandAtTheirFieldsAsTheLauncherWordsThem) {
  // Several inputs are bad at once, but the address itself is well formed. The faults are
  // therefore the launcher's, and the page has to show the whole list and not stop at the first.
  const std::string query = "kapital=abc&zinssatz=120&von=01.01.2000&bis=01.01.1999&verzinsung=X";
  const launcher::preparation p =
      launcher::prepare(launcher::report_kind::festgeld, inputs_of(query));
  ASSERT_FALSE(p.errors.empty());
  const response page = respond("GET", "/festgeld?" + query);
  EXPECT_EQ(page.status, 400);
  for (const launcher::input_error& e : p.errors) {
    SCOPED_TRACE(e.option + ": " + e.message.german());
    // An error without an option belongs to no field, so it may stand anywhere on the page. An
    // error with one must be inside that field.
    const std::string at = e.option.empty() ? page.body : field_of(page.body, e.option);
    EXPECT_TRUE(contains(at, escape_html(e.message.german())));
  }
}

TEST(PagesTest, ValuesAreKeptAfterASubmitAndEscaped) {
  // The capital "x" is refused on purpose: the answer is then the form again, with everything that
  // was typed, including the bad value itself.
  const response page = respond(
      "GET", "/festgeld?titel1=%3Cscript%3Ealert(1)%3C%2Fscript%3E%22&titel2=A%26B&kapital=x"
             "&zinssatz=5%2C5&von=01.01.2000&bis=01.01.2001&verzinsung=M&zinsmethode=act%2F360");
  EXPECT_EQ(page.status, 400);
  // Holds for the whole page, so it also says that the page carries no script of its own.
  EXPECT_FALSE(contains(page.body, "<script"));
  // The quote is escaped as well as the brackets. Inside the value attribute a raw quote would end
  // the value, and the rest of the title would be read as markup.
  EXPECT_TRUE(contains(field_of(page.body, "titel1"),
                       "value=\"&lt;script&gt;alert(1)&lt;/script&gt;&quot;\""));
  EXPECT_TRUE(contains(field_of(page.body, "titel2"), "value=\"A&amp;B\""));
  EXPECT_TRUE(contains(field_of(page.body, "kapital"), "value=\"x\""));
  // The value comes back as it was typed, with its comma, and not as a number written anew.
  EXPECT_TRUE(contains(field_of(page.body, "zinssatz"), "value=\"5,5\""));
  EXPECT_TRUE(contains(field_of(page.body, "verzinsung"), "<option value=\"M\" selected>"));
  EXPECT_TRUE(contains(field_of(page.body, "zinsmethode"), "<option value=\"act/360\" selected>"));
}

TEST(PagesTest, NoStateFromOneRequestToTheNext) {
  // Each code of festgeld between two requests of every case.
  for (const web_case& c : web_cases()) {
    SCOPED_TRACE(c.name);
    const std::string address = "/" + c.report + ".txt?" + c.query;
    // This answer is the reference. After each foreign request the same address is asked again and
    // must give the same report, so anything left over from the calculation between would show.
    const std::string first = respond("GET", address).body;
    for (const char* code : {"T", "K", "M", "J"}) {
      const response other = respond(
          "GET", std::string("/festgeld.txt?kapital=777&zinssatz=1&von=01.01.1990&bis=02.02.1992"
                             "&verzinsung=") + code);
      EXPECT_EQ(other.status, 200) << code;
      EXPECT_TRUE(same_report(first, respond("GET", address).body)) << code;
      // A refused request goes between as well, since it ends on another path than a finished
      // report and could leave something behind there.
      const response bad = respond("GET", "/festgeld.txt?kapital=-1&verzinsung=" + std::string(code));
      EXPECT_EQ(bad.status, 400);
      EXPECT_TRUE(same_report(first, respond("GET", address).body)) << code;
    }
  }
}

TEST(PagesTest, UnknownInputIsNamedAsTheLauncherNamesIt) {
  struct unknown_case {
    std::string_view name;
    std::string message;
  };
  // Two kinds of answer: "kapitall" is close to an existing name and gets it as a suggestion,
  // while "betrag" resembles none and gets the full list. That list is the launcher's, so it names
  // ausgabe and rechenweg although the forms have no field for them.
  const unknown_case cases[] = {
      {"kapitall", "kapitall: keine Option von festgeld; gemeint ist wohl kapital"},
      {"betrag", "betrag: keine Option von festgeld; möglich sind titel1, titel2, "
                 "kapital, zinssatz, von, bis, verzinsung, zinsmethode, waehrung, ausgabe, "
                  "rechenweg"},
  };
  for (const unknown_case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const response page = respond("GET", "/festgeld?" + std::string(c.name) + "=1000");
    EXPECT_EQ(page.status, 400);
    // An unknown name has no field to stand at, so its message goes into the list of the page,
    // here as the first entry.
    EXPECT_TRUE(contains(page.body, "<ul class=\"messages\"><li>" + escape_html(c.message) + "</li>"))
        << page.body;
    const response download = respond("GET", "/festgeld.txt?" + std::string(c.name) + "=1000");
    EXPECT_EQ(download.status, 400);
    // Only the beginning is compared, because the request lacks the inputs of a festgeld too and
    // further lines may follow.
    EXPECT_TRUE(download.body.starts_with(c.message + "\n")) << download.body;
  }
}

TEST(PagesTest, TheWebNeverPrints) {
  const std::string query = "kapital=1000&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J";
  const std::string message =
      "ausgabe: die Webseite druckt nie und schreibt keine Datei; sie zeigt den Bericht, und Q"
      "UANTOMA.TXT und PDF lassen sich herunterladen; lassen Sie ausgabe weg";
  // The empty value is refused like the others: it is the presence of the input that counts, not
  // what it holds.
  for (const char* output : {"pcl", "datei", ""}) {
    SCOPED_TRACE(output);
    const response page = respond("GET", "/festgeld?" + query + "&ausgabe=" + output);
    EXPECT_EQ(page.status, 400);
    EXPECT_TRUE(contains(page.body, escape_html(message))) << page.body;
    EXPECT_FALSE(contains(page.body, "class=\"result\""));
    for (const char* ext : {".txt", ".pdf", ".csv"}) {
      const response download =
          respond("GET", "/festgeld" + std::string(ext) + "?" + query + "&ausgabe=" + output);
      EXPECT_EQ(download.status, 400);
      // The whole body is compared. The remaining inputs are valid, so this message is the only
      // line, and no report follows it.
      EXPECT_EQ(download.body, message + "\n");
    }
  }
  // No form offers it.
  for (const char* report : {"ratenplan", "einmalplan", "zielkapital", "zielrente", "festgeld"}) {
    EXPECT_FALSE(contains(respond("GET", "/" + std::string(report)).body, "name=\"ausgabe\""));
  }
}

// The lines of a text answer.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  // A line break at the end of the text adds no empty line: "a\nb\n" gives two lines, as does
  // "a\nb". Empty lines in between are kept, so a stray one changes the count and is noticed.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Counts overlapping matches too, since the search goes on one character after the last hit: "aa"
// occurs twice in "aaa".
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One expected message: its input (empty for the request as a whole) and a
// part of its text.
struct expected_message {
  std::string_view option;
  std::string_view part;
};

struct message_case {
  std::string_view name;
  std::string target;  // the form page; with ".txt" before the query the text answer
  std::vector<expected_message> messages;
};

TEST(PagesTest, OneMessagePerFieldInFormOrder) {
  // Valid values for the other inputs of a festgeld, so that a case using them has just the faults
  // it spells out.
  const std::string rest = "&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J";
  // The order asked for is: a fault of the request as a whole, then unknown names, then the fields
  // in form order, wherever they stood in the address. An input has one message even with two
  // faults: "kapitall=%FF" is reported as unknown, not for its bytes. Giving the same value twice
  // is still a repetition.
  const message_case cases[] = {
      {"not UTF-8", "/festgeld?kapital=%FF" + rest, {{"kapital", "kein gültiger UTF-8-Text"}}},
      {"given twice", "/festgeld?kapital=1&kapital=2" + rest, {{"kapital", "steht mehrmals in der Adresse"}}},
      {"cut percent-encoding", "/festgeld?kapital=1%2" + rest,
       {{"kapital", "ungültige Prozentkodierung; schreiben Sie %XY mit zwei Hexadezimalziffern"}}},
      {"no input by that name, with a bad value", "/festgeld?kapitall=%FF&kapital=1000" + rest,
       {{"kapitall", "keine Option von festgeld"}}},
      {"faults given in reverse order",
       "/festgeld?zinsmethode=%FF&verzinsung=X&foo=1&zinssatz=%FF&kapital=abc&von=01.01.2000"
       "&bis=01.01.2001&%FF=1",
       {{"", "Feldname"},
        {"foo", "keine Option von festgeld"},
        {"kapital", "\"abc\" ist kein Betrag"},
        {"zinssatz", "kein gültiger UTF-8-Text"},
        {"verzinsung", "\"X\" ist keine Verzinsung"},
        {"zinsmethode", "kein gültiger UTF-8-Text"}}},
      {"a title before the launcher's fault",
       "/ratenplan?zins=5+6&titel1=%C3&einzahlung=100&start=03%2F1996&laufzeit=3",
       {{"titel1", "kein gültiger UTF-8-Text"}, {"zins", "nennt 2 Zinssätze"}}},
      {"several fields of the address",
       "/ratenplan?agio=%zz&einzahlung=100&einzahlung=100&titel2=%00&start=03%2F1996&laufzeit=3"
       "&zins=5+6+7",
       {{"titel2", "Steuerzeichen"},
        {"einzahlung", "steht mehrmals in der Adresse"},
        {"agio", "ungültige Prozentkodierung"}}},
  };
  for (const message_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view target = c.target;
    const std::size_t mark = target.find('?');
    // Puts the extension in front of the query: "/festgeld?kapital=1" becomes
    // "/festgeld.txt?kapital=1". Each target has a question mark, which this split depends on.
    const response download = respond(
        "GET", std::string(target.substr(0, mark)) + ".txt" + std::string(target.substr(mark)));
    EXPECT_EQ(download.status, 400);
    const std::vector<std::string> lines = lines_of(download.body);
    EXPECT_EQ(lines.size(), c.messages.size()) << download.body;
    // The size check above does not stop the test, so the loop runs to the shorter of the two
    // lists. A missing or extra line is then reported along with the lines that can be compared.
    for (std::size_t k = 0; k < std::min(lines.size(), c.messages.size()); ++k) {
      const expected_message& m = c.messages[k];
      const std::string prefix = m.option.empty() ? "" : std::string(m.option) + ": ";
      EXPECT_TRUE(lines[k].starts_with(prefix) && contains(lines[k], m.part))
          << "line " << k << ": " << lines[k] << "\nexpected " << prefix << "..." << m.part;
    }

    const response page = respond("GET", target);
    EXPECT_EQ(page.status, 400);
    // The messages are German; this English wording must not reach the page in place of one.
    EXPECT_FALSE(contains(page.body, "is missing")) << page.body;
    for (const expected_message& m : c.messages) {
      // Messages for the request as a whole and for unknown names have no field on the form. They
      // were checked in the text answer above and are skipped here.
      if (m.option.empty() || !contains(page.body, "<label for=\"f-" + std::string(m.option))) continue;
      const std::string id = "id=\"m-" + std::string(m.option) + "\"";
      // Exactly once, so a field that both the address check and the launcher could object to does
      // not show two messages, and the id stays unique in the page.
      EXPECT_EQ(count_of(page.body, id), 1u) << m.option;
      EXPECT_TRUE(contains(field_of(page.body, m.option), escape_html(m.part))) << m.option;
    }
  }
}

TEST(PagesTest, OtherPathsAre404AndOtherMethods405) {
  // A path has to match exactly. Another case, a trailing or doubled slash, a further segment and
  // percent-encoded dots or slashes do not lead to a report.
  for (const char* path :
       {"/nix", "/festgeld.html", "/festgeld/", "/festgeld.txt/x", "/FESTGELD", "//festgeld",
        "/../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc%2fpasswd", "/festgeld%00.txt",
        "/index.html", "/favicon.ico", "/%FF"}) {
    SCOPED_TRACE(path);
    const response r = respond("GET", path);
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(contains(r.body, "root:")) << "no file is read";
  }
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    // The path is one that GET answers, so the refusal comes from the method. A 405 answer names
    // the permitted methods in Allow, HEAD among them.
    const response r = respond(method, "/festgeld");
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(header(r, "Allow"), "GET, HEAD");
  }
}

// Control bytes in what a request gives: the values, an unknown name, the
// path. No page or text answer holds one raw; html shows them as character
// references, text as \xNN.
TEST(PagesTest, ControlBytesOfARequestNeverReachAPageRaw) {
  struct control_case {
    std::string what;
    std::string target;
    std::string shown;  // in the body
  };
  // "%1B%5B2J" decodes to an escape byte followed by "[2J". The form keeps the value with that
  // byte as a reference and the rest unchanged, while the text answer names the fault without
  // repeating the value. The first case has bad bytes in two fields.
  const control_case cases[] = {
      {"value in the form", "/festgeld?kapital=1%1B%5B2J&zinssatz=5%07", "1&#x1B;[2J"},
      {"value in a text answer", "/festgeld.txt?kapital=1%1B%5B2J", "kapital: Steuerzeichen sind nicht erlaubt"},
      {"control byte in a name in the form", "/festgeld?kap%0Dital=1", "kap&#x0D;ital"},
      {"unknown name in a text answer", "/festgeld.txt?kap%07ital=1", "kap\\x07ital"},
      {"path", "/fest%1Bgeld", "fest&#x1B;geld"},
      {"address with a control byte", "/?x=%1B", "Ungültige Adresse"},
  };
  for (const control_case& c : cases) {
    const response r = respond("GET", c.target);
    // The cases end in different errors, such as a bad input or an unknown path, so the check asks
    // only that none succeeds.
    EXPECT_NE(r.status, 200) << c.what;
    for (char byte : r.body) {
      // The cast is needed where char is signed: the bytes of an umlaut would be negative there
      // and fall below 0x20. Line break and tab are permitted; a carriage return is not.
      const auto b = static_cast<unsigned char>(byte);
      ASSERT_TRUE(b >= 0x20 || b == '\n' || b == '\t') << c.what << ": a raw control byte in\n" << r.body;
    }
    EXPECT_TRUE(contains(r.body, c.shown)) << c.what << ":\n" << r.body;
  }
}

TEST(PagesTest, ResultPagesAndDrawingsTakeLongTheRestIsQuick) {
  struct long_case {
    std::string_view target;
    bool takes_long;
  };
  // The decision rests on the target alone. The path is decoded first, so "%70df" counts as pdf,
  // and ".pdf" inside a query does not make a drawing. A report's page takes long once it has a
  // non-empty query, even with inputs that will be refused; a bare "/festgeld?" is still the empty
  // form.
  const long_case cases[] = {
      {"/festgeld.pdf?kapital=1", true},  {"/ratenplan.pdf", true},          {"/festgeld.%70df", true},
      {"/festgeld?titel1=a.pdf", true},   {"/sparplan?x=1", true},           {"/festgeld.txt?x=.pdf", false},
      {"/festgeld", false},               {"/festgeld?", false},             {"/", false},
      {"/?kapital=1", false},             {"/festgeld.pdfx", false},         {"/festgeld.txt?kapital=1", false},
      {"/nix/festgeld?kapital=1", false}, {"/festgeld.csv?kapital=1", false},
  };
  for (const long_case& c : cases) EXPECT_EQ(takes_long(c.target), c.takes_long) << c.target;
}

// The key a drawing is kept under, or empty when the target is no drawing.
std::string key_for(std::string_view target) {
  // Only the plan is made, nothing is drawn, so keys can be compared quickly. The plan holds one
  // of several kinds of answer, and the pointer is null when it is not a drawing.
  const answer_plan p = plan("GET", target);
  const drawing_order* order = std::get_if<drawing_order>(&p);
  return order ? key_of(*order) : std::string();
}

TEST(PagesTest, EqualFiguresHowEverTypedShareADrawingsKeyAndEverythingThatChangesItsBytesIsInIt) {
  // Both addresses end at an open amount, so a test value can be appended directly, followed by
  // further inputs if needed.
  const std::string festgeld = "/festgeld.pdf?zinssatz=5%2C5&von=05.01.1996&bis=31.12.1997&verzinsung=J&kapital=";
  const std::string ratenplan = "/ratenplan.pdf?start=03%2F1996&laufzeit=3&agio=5&einzahlung=";
  // Each group: the same figures, written as people write them.
  const std::vector<std::vector<std::string>> same = {
      {festgeld + "10.000%2C00", festgeld + "10000", festgeld + "10.000", festgeld + "10000%2C-",
       festgeld + "10+000%2C00", festgeld + "+10.000+DM", "/festgeld.pdf?verzinsung=j&kapital=10000&bis=31.12.1997"
       "&von=1996-01-05&zinssatz=5.5%25"},
      {ratenplan + "100&zins=5+6%2C5+8", ratenplan + "100%2C00&zins=5%25+6.5+8%2C00",
       ratenplan + "100+DM&zins=5+6%2C50+8"},
  };
  std::vector<std::string> keys;
  for (const std::vector<std::string>& group : same) {
    const std::string first = key_for(group.front());
    // Without this the group could pass for the wrong reason: targets that are all refused have
    // equal, empty keys.
    ASSERT_FALSE(first.empty()) << group.front();
    for (const std::string& target : group) EXPECT_EQ(key_for(target), first) << target;
    keys.push_back(first);
  }
  EXPECT_NE(keys[0], keys[1]);
  // What changes the drawn bytes changes the key.
  const std::string base = festgeld + "10000";
  // Each entry differs from the base in one respect: amount, a title, the Rechenweg, the method,
  // the crediting, the rate or the end date. If one of them were missing from the key, two
  // different drawings would share it.
  const std::string differ[] = {
      festgeld + "10001",
      base + "&titel1=Anna",
      base + "&titel2=Anna",
      base + "&rechenweg=ja",
      base + "&zinsmethode=act%2F360",
      "/festgeld.pdf?zinssatz=5%2C5&von=05.01.1996&bis=31.12.1997&verzinsung=M&kapital=10000",
      "/festgeld.pdf?zinssatz=5%2C6&von=05.01.1996&bis=31.12.1997&verzinsung=J&kapital=10000",
      "/festgeld.pdf?zinssatz=5%2C5&von=05.01.1996&bis=30.12.1997&verzinsung=J&kapital=10000",
  };
  for (const std::string& target : differ) {
    const std::string key = key_for(target);
    // An empty key would differ from the first one too, so a refused target has to be ruled out
    // before the comparison means anything.
    ASSERT_FALSE(key.empty()) << target;
    EXPECT_NE(key, keys[0]) << target;
  }
  // The currency: festgeld's report names none, its Rechenweg does, and
  // ratenplan's report does.
  EXPECT_EQ(key_for(base + "&waehrung=EUR"), keys[0]);
  // The same currency choice that leaves the plain report's key alone must change it once the
  // Rechenweg is drawn, because that text names the unit.
  EXPECT_NE(key_for(base + "&waehrung=EUR&rechenweg=ja"), key_for(base + "&rechenweg=ja"));
  EXPECT_NE(key_for(same[1].front() + "&waehrung=EUR"), keys[1]);
  // A page and the report bytes are no drawing.
  EXPECT_EQ(key_for("/festgeld.txt?kapital=10000&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J"), "");
  EXPECT_EQ(key_for("/festgeld?kapital=10000&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J"), "");
}

TEST(PagesTest, AnOrderTravelsAsAMessageWhole) {
  const answer_plan p = plan("GET", "/ratenplan.pdf?einzahlung=100&start=03%2F1996&laufzeit=3&zins=5+6+7&rechenweg=ja");
  // A reference into the plan, so the plan has to live as long as the order is used. If the target
  // were no drawing, std::get would throw and fail the test.
  const drawing_order& order = std::get<drawing_order>(p);
  // The request asks for the Rechenweg so that the order has appended texts. Without them the
  // round trip would leave the variable part of the message untested.
  ASSERT_FALSE(order.appended.empty());
  // The parts are views and own no text. The order and this vector therefore stay alive until the
  // message has been built from them.
  std::vector<std::string> numbers;
  const std::vector<std::string_view> parts = parts_of(order, numbers);
  const std::optional<drawing_order> back = order_of(worker::message(parts.begin(), parts.end()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format, order.format);
  EXPECT_EQ(back->file_name, "ratenplan.pdf");
  EXPECT_EQ(back->report, order.report);
  EXPECT_EQ(back->appended, order.appended);
  // Parts that are no order.
  const worker::message broken[] = {
      {}, {"pdf", "x.pdf"}, {"jpg", "x.pdf", "bytes"}, {"pdf", "x.pdf", "bytes", "2", "one line"},
      {"pdf", "x.pdf", "bytes", "zwei", "a", "b"},
  };
  for (const worker::message& m : broken) EXPECT_FALSE(order_of(m)) << m.size();
}

// sparplan's page: the choices with their German names (the unknown with
// "nichts" first), the result in the currency of its start with its
// downloads, its table and its Rechenweg, a bad value at its field.
TEST(PagesTest, SparplanFormResultAndFaults) {
  const response empty = respond("GET", "/sparplan");
  ASSERT_EQ(empty.status, 200);
  EXPECT_TRUE(contains(field_of(empty.body, "gesucht"),
                       "<option value=\"\" selected>nichts (alle Zahlen gegeben)</option>"));
  // Leaving this choice empty is a valid answer, so the form must not ask for a selection here.
  EXPECT_FALSE(contains(field_of(empty.body, "gesucht"), "bitte wählen"));
  EXPECT_TRUE(contains(field_of(empty.body, "zahlung"),
                       "<option value=\"vorschuessig\" selected>vorschüssig (zu Beginn jeder Periode)</option>"));
  EXPECT_TRUE(contains(field_of(empty.body, "waehrung"), "<option value=\"\" selected>nach Datum (DM vor 2002)</option>"));

  // From here on the name hides the function plan within this test.
  const std::string plan = "sparrate=100&beginn=01.01.2026&jahre=1&zins=3&inflation=2";
  const response result = respond("GET", "/sparplan?" + plan);
  ASSERT_EQ(result.status, 200) << result.body;
  EXPECT_TRUE(contains(field_of(result.body, "sparrate"), ">Sparrate (DM oder EUR)</label>"));
  // Worked out by hand: twelve deposits of 100 at the start of each month stand 78 months in sum,
  // so the interest is 100 * 3 % * 78 / 12 = 19,50 and the capital 1.219,50. At 2 % inflation its
  // purchasing power is 1.219,50 / 1,02 = 1.195,59.
  for (const char* figure : {"1.219,50", "1.195,59", "19,50", "3,00 %", "Kapital am Ende jedes Jahres in EUR",
                             "So wurde gerechnet", "Gutschrift zum 31.12.2026:"}) {
    EXPECT_TRUE(contains(result.body, figure)) << figure;
  }
  EXPECT_TRUE(contains(result.body, "href=\"/sparplan.txt?"));
  EXPECT_TRUE(contains(result.body, "href=\"/sparplan.pdf?"));
  const response txt = respond("GET", "/sparplan.txt?" + plan);
  EXPECT_EQ(txt.status, 200);
  // The text answer is in code page 437, where the umlaut has another byte than in this source
  // file, so the expected text is converted first.
  EXPECT_TRUE(contains(txt.body, testing::cp437("Sparrate monatlich vorschüssig:")));
  // The text ends with a carriage return and a form feed, as a printed page does.
  EXPECT_TRUE(txt.body.ends_with("\r\f"));
  const response pdf = respond("GET", "/sparplan.pdf?" + plan);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_TRUE(pdf.body.starts_with("%PDF"));
  EXPECT_TRUE(contains(result.body, "href=\"/sparplan.csv?"));
  const response csv = respond("GET", "/sparplan.csv?" + plan);
  EXPECT_EQ(csv.status, 200);
  // The literal is split after the byte order mark because a hex escape takes in every hex digit
  // that follows. Joined, the "Da" of "Datum" would be read as part of the last escape.
  EXPECT_EQ(csv.body, "\xEF\xBB\xBF" "Datum;Einzahlungen;Zinsen;Kapital;Kaufkraft\r\n"
                      "31.12.2026;1200,00;19,50;1219,50;1195,59\r\n");
  // The key figures above the report, for a phone's width.
  EXPECT_TRUE(contains(result.body, "Endkapital am 31.12.2026"));

  // A start before 2002 names DM.
  const response dm = respond("GET", "/sparplan?sparrate=100&beginn=01.01.1999&jahre=1&zins=3");
  EXPECT_TRUE(contains(dm.body, "Kapital am Ende jedes Jahres in DM"));

  // Seven months do not divide into quarters of three, so the number of deposits would not be
  // whole. The message stands at the months, not at the rhythm.
  const response bad = respond("GET", "/sparplan?sparrate=100&beginn=01.01.2026&monate=7&rhythmus=vierteljaehrlich&zins=3");
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(contains(field_of(bad.body, "monate"), "keine ganze Zahl von Perioden der Sparrate"))
      << field_of(bad.body, "monate");
  // Neither years nor months are given, so the length of the plan is unknown. The text answer
  // names the missing input as "jahre".
  const response bad_txt = respond("GET", "/sparplan.txt?sparrate=100&beginn=01.01.2026&zins=3");
  EXPECT_EQ(bad_txt.status, 400);
  EXPECT_TRUE(contains(bad_txt.body, "jahre: fehlt"));
}

}  // namespace
}  // namespace quantomat::web
