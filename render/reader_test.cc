// The reader over bytes: line and page ends, the three emphasis pairs, the
// 0x00 escape, code page 437, and what fits no rule.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "launcher/launcher.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/ratenplan/ratenplan.h"
#include "render/reader.h"
#include "render/phrases.h"
#include "render/render.h"
#include "tests/report_bytes.h"

namespace quantomat::render {
namespace {

using quantomat::testing::visible;

// The document readably: <b> around bold runs, a line per output line, a
// form feed line between pages.
std::string shown(const document& doc) {
  std::string out;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    // A page without lines adds no text, so it shows as two separators in a row: page a, an empty
    // page and page b give "a\n\f\n\f\nb\n".
    if (p > 0) out += "\f\n";
    for (const line& l : doc.pages[p].lines) {
      // The tags open and close within one run, so bold that carries over a line end shows as a
      // pair of tags on each line.
      for (const text_run& run : l.runs) out += run.bold ? "<b>" + run.text + "</b>" : run.text;
      out += '\n';
    }
  }
  return out;
}

// Offsets of the kept warnings in the order they were raised. Comparing the whole vector with a
// case's list therefore checks the number and order of the warnings as well as their places.
std::vector<std::size_t> warning_offsets(const document& doc) {
  std::vector<std::size_t> offsets;
  for (const warning& w : doc.warnings) offsets.push_back(w.offset);
  return offsets;
}

// One input with the pages and warnings it must give. The views own nothing: they point at
// literals or at the constants below, which live as long as the program.
struct reader_case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string_view bytes;
  std::string_view expected;  // as shown()
  // Byte offsets into the input, not columns of the output.
  std::vector<std::size_t> warnings;
  std::string_view warning_names = {};  // a text the first warning holds
};

// These strings are built at run time, in the order they are defined. They must stay above kCases,
// whose views would otherwise be taken from strings not yet constructed.
const std::string k80 = std::string(80, 'a');
// The b is the 81st character and stands at offset 80, which is where the wrap is warned about.
const std::string k81Bytes = k80 + "b\r\n";
const std::string k81Shown = k80 + "\nb\n";
const std::string k80Bytes = k80 + "\r\n";
const std::string k80Shown = k80 + "\n";
// Wraps before offset 80 and again before offset 160. The second wrap is silent because wrapped_
// is still set from the first, and the CR LF clears it for the line with c.
const std::string k161Bytes = k80 + k80 + "b\r\nc\r\n";
const std::string k161Shown = k80 + "\n" + k80 + "\nb\nc\n";
// The ü is the 80th character and still fits, although it takes two bytes in UTF-8; the ä at
// offset 80 starts the next line.
const std::string k79GlyphsBytes = std::string(79, 'a') + "\x81\x84\xC4\r\n";
const std::string k79GlyphsShown = std::string(79, 'a') + "ü\nä─\n";
// 84 bytes before the line end but only 80 columns, as the two sequences advance at_ and not
// column_. The literals are split after \x1b because E and F are hex digits and would be read as
// part of the escape.
const std::string kBoldInside80Bytes = std::string(40, 'a') + "\x1b" "E" + std::string(40, 'b') + "\x1b" "F\r\n";
const std::string kBoldInside80Shown = std::string(40, 'a') + "<b>" + std::string(40, 'b') + "</b>\n";

// Offsets count every input byte. In "a\r\f\f\f\fb\r\f" the form feed at 2 ends page a, the one at
// 3 makes an empty page that is kept, the one at 4 makes the first page left out and raises the
// warning, and the one at 5 only raises its count to 3. Inputs that hold a zero byte need the
// string_view with an explicit length, since a view made from a plain literal stops at the first
// zero.
const reader_case kCases[] = {
    {"EightyColumnsFit", k80Bytes, k80Shown, {}},
    {"EightyFirstColumnWraps", k81Bytes, k81Shown, {80}, "longer than 80 columns"},
    {"LongLineWrapsTwiceWithOneWarning", k161Bytes, k161Shown, {80}, "wrapped"},
    {"WrapCountsCharactersNotBytes", k79GlyphsBytes, k79GlyphsShown, {80}, "80 columns"},
    {"SequencesTakeNoColumn", kBoldInside80Bytes, kBoldInside80Shown, {}},
    {"RunOfEmptyPagesShownAsOne", "a\r\f\f\f\fb\r\f", "a\n\f\n\f\nb\n", {4}, "3 empty pages in a row"},
    {"PagesOfBlankLinesAreEmpty", "a\r\f\r\n\r\f\r\n\r\f", "a\n\f\n\n\n", {10}, "2 empty pages in a row"},
    {"EmptyPagesAtTheEndOfTheInput", "a\r\f\f\r\n", "a\n\f\n", {5}, "2 empty pages in a row"},
    {"OneEmptyPageIsKept", "a\r\f\fb\r\f", "a\n\f\n\f\nb\n", {}},
    {"LinesEndWithCrLf", "ab\r\n  cd\r\n\r\f", "ab\n  cd\n\n", {}},
    {"EpsonDoubleStrike", "\x1bG\rTitel\r\n\x1bH\rText\r\n", "<b>Titel</b>\nText\n", {}},
    {"EpsonEmphasized", "\x1b" "E\rTitel\r\n\x1b" "F\rText\r\n", "<b>Titel</b>\nText\n", {}},
    {"PclStrokeWeight", "\x1b(s3B\rTitel\r\n\x1b(s0B\rText\r\n", "<b>Titel</b>\nText\n", {}},
    {"EmphasisCarriesAcrossLines", "\x1b" "E\ra\r\nb\r\n\x1b" "F\rc\r\n", "<b>a</b>\n<b>b</b>\nc\n", {}},
    {"EmphasisCarriesAcrossAPage", "\x1b" "E\ra\r\fb\r\n\x1b" "F\rc\r\f", "<b>a</b>\n\f\n<b>b</b>\nc\n", {}},
    {"CrAfterASequenceIsNoLineEnd", "x\r\n\x1b" "E\r\x1b" "F\ry\r\n", "x\ny\n", {}},
    {"SequenceInsideALine", "a\x1b" "Eb\x1b" "Fc\r\n", "a<b>b</b>c\n", {}},
    {"SequenceBeforeCrLfLeavesABlankLine", "\x1b" "E\r\nA\r\n", "\n<b>A</b>\n", {}},
    {"ZeroEscapesAControlByte", std::string_view("A\0\x01" "B\0\x1a\0\x0d\r\n", 10), "A☺B→♪\n", {}},
    {"ControlByteWithoutEscape", "A\x07" "B\r\n", "A•B\n", {1}, "0x07"},
    {"ZeroBeforeAPrintableByte", std::string_view("A\0B\r\n", 5), "A B\n", {1}, "0x00"},
    {"BoxDrawing", "\xC9\xCD\xBB\r\n\xBA\xB0\xBA\r\n\xC8\xCD\xBC\r\n\xDA\xC4\xC2\xBF\xB3\xC5\xC0\xD9",
     "╔═╗\n║░║\n╚═╝\n┌─┬┐│┼└┘\n", {}},
    {"GermanLetters", "\x81\x84\x94\xE1\x9A\x8E\x99\r\n", "üäößÜÄÖ\n", {}},
    {"FormFeedEndsAPage", "a\r\fb\r\f", "a\n\f\nb\n", {}},
    {"BareFormFeedEndsAPage", "a\r\n\fb\r\n", "a\n\f\nb\n", {}},
    {"SeveralReports", "\r\nEins\r\n\r\f\r\nZwei\r\n\r\f", "\nEins\n\n\f\n\nZwei\n\n", {}},
    {"StrayEscShown", "a\x1b\r\nb\r\n", "a←\nb\n", {1}, "stray ESC"},
    {"UnknownSequenceShown", "ab\x1b@c\r\n", "ab←@c\n", {2}, "ESC @"},
    {"UnknownPclSequenceShown", "\x1b(s5Bx\r\n", "←(s5Bx\n", {0}, "ESC ( s 5 B"},
    {"EmptyInput", "", "", {}},
    {"CutInsideASequence", "ab\r\n\x1b(s", "ab\n←(s\n", {4}, "ends inside a sequence"},
    {"CutAfterAnEsc", "ab\r\n\x1b", "ab\n←\n", {4}, "ends inside a sequence"},
    {"LineFeedWithoutCr", "a\nb\r\n", "a\nb\n", {1}, "line feed"},
    {"CrInsideALine", "ab\rcd\r\n", "ab♪cd\n", {2}, "carriage return"},
    {"LastLineWithoutEnd", "a\r\nb", "a\nb\n", {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the object's bytes.
void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

class ReaderCases : public ::testing::TestWithParam<reader_case> {};

// Runs once for each entry of kCases. The checks are EXPECTs, so one run reports wrong text and
// wrong warnings together.
TEST_P(ReaderCases, ReadsPagesLinesAndWarnings) {
  const reader_case& c = GetParam();
  const document doc = read_report(c.bytes);
  EXPECT_EQ(shown(doc), c.expected) << "bytes: " << visible(c.bytes);
  EXPECT_EQ(warning_offsets(doc), c.warnings) << "bytes: " << visible(c.bytes);
  // The offsets check above does not stop the test, so an absent warning must be ruled out here
  // before front() is called.
  if (!c.warning_names.empty() && !doc.warnings.empty()) {
    EXPECT_NE(doc.warnings.front().message.english().find(c.warning_names), std::string::npos) << doc.warnings.front().message;
  }
}

// The lambda puts the case's name in place of an index, as in
// Bytes/ReaderCases.ReadsPagesLinesAndWarnings/EmptyInput, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Bytes, ReaderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte 0x80 to 0xFF, as python3's cp437 codec decodes them.
TEST(ReaderTest, UpperHalfIsCodePage437) {
  std::string bytes;
  // The counter is an int: an unsigned char could never exceed 0xFF and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b == 0xC0) bytes += "\r\n";  // two lines of 64, within a report line
    bytes.push_back(static_cast<char>(b));
  }
  const document doc = read_report(bytes);
  ASSERT_EQ(doc.pages.size(), 1u);
  // The second line has no line end of its own; read() closes it when the input runs out.
  ASSERT_EQ(doc.pages[0].lines.size(), 2u);
  EXPECT_EQ(plain_text(doc.pages[0].lines[0]),
            "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
  EXPECT_EQ(plain_text(doc.pages[0].lines[1]),
            "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
  // Bytes from 0x7F up go straight to glyph(), and 64 columns need no wrap, so nothing is there to
  // warn about.
  EXPECT_TRUE(doc.warnings.empty());
}

// The escaped control bytes show the code page's graphics.
TEST(ReaderTest, EscapedControlBytesShowTheirGlyphs) {
  std::string bytes;
  // The pairs include 0x0A, 0x0C and 0x0D, which would end lines or pages without the zero before
  // them. The range stops at 0x1A because the reader takes a zero as an escape only before bytes
  // below 0x1B.
  for (int b = 0x01; b < 0x1B; ++b) {
    bytes.push_back('\0');
    bytes.push_back(static_cast<char>(b));
  }
  const document doc = read_report(bytes);
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(plain_text(doc.pages[0].lines.at(0)), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→");
  EXPECT_TRUE(doc.warnings.empty());
}

// Lines holding the numbers 1 to count, so a line's text tells its place in the input. Each ends
// with CR LF except the last, which takes last_end: "\r\f" closes the page with it.
std::string numbered_lines(int count, std::string_view last_end) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += std::to_string(n) + (n == count ? std::string(last_end) : "\r\n");
  return bytes;
}

TEST(ReaderTest, PageIsFullAt72Lines) {
  const document doc = read_report(numbered_lines(73, "\r\f"));
  ASSERT_EQ(doc.pages.size(), 2u);
  ASSERT_EQ(doc.pages[0].lines.size(), 72u);
  EXPECT_EQ(plain_text(doc.pages[0].lines[71]), "72");
  ASSERT_EQ(doc.pages[1].lines.size(), 1u);
  EXPECT_EQ(plain_text(doc.pages[1].lines[0]), "73");
}

// The form feed belongs to the 72nd line itself: end_line() adds the line to a page of 71, then
// end_page() closes the page. Nothing is left over for read() to turn into another page.
TEST(ReaderTest, FormFeedAfterAFullPageAddsNoEmptyPage) {
  const document doc = read_report(numbered_lines(72, "\r\f"));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.pages[0].lines.size(), 72u);
  const document more = read_report(numbered_lines(72, "\r\f") + "x\r\f");
  ASSERT_EQ(more.pages.size(), 2u);
  // The last four characters hold the separator and the whole second page, so no blank line has
  // slipped in before the x.
  EXPECT_EQ(shown(more).substr(shown(more).size() - 4), "\f\nx\n");
}

// After a full page the head stands at the top of the next form: an empty
// line ended by a form feed there feeds no blank sheet, while a blank line
// printed there (CR LF) makes a page of its own.
TEST(ReaderTest, FormFeedAtTheTopOfAFreshPageDrawsNoPage) {
  const document doc = read_report(numbered_lines(72, "\r\n") + "\r\f" + "x\r\f");
  ASSERT_EQ(doc.pages.size(), 2u) << visible(shown(doc));
  EXPECT_EQ(doc.pages[0].lines.size(), 72u);
  // Wraps the one page in a document without warnings, because shown() takes whole documents.
  EXPECT_EQ(shown(document{{doc.pages[1]}, {}}), "x\n");
  EXPECT_TRUE(doc.warnings.empty());
  // Here the CR LF ends the full page and puts a blank line on page 2. That page is no longer
  // full, so the CR FF adds a second blank line before ending it, and x lands on page 3.
  const document blank_line = read_report(numbered_lines(72, "\r\n") + "\r\n\r\f" + "x\r\f");
  ASSERT_EQ(blank_line.pages.size(), 3u) << visible(shown(blank_line));
  EXPECT_EQ(blank_line.pages[1].lines.size(), 2u);
}

// Text blocks after a report: on pages of their own, a blank line between
// blocks, a block kept on one page where it fits the rest of one, lines
// wrapped after 80 characters (not bytes). Page sizes worked out by hand.
TEST(ReaderTest, TextBlocksGoOnPagesOfTheirOwn) {
  const auto numbered = [](int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back(std::to_string(n));
    return lines;
  };
  struct text_pages_case {
    std::string name;
    std::vector<std::vector<std::string>> blocks;
    std::vector<std::size_t> page_lines;  // of the appended pages
  };
  // A block that follows another needs one line more for the blank between them: 68 + 1 + 3 is 72
  // and fits, 69 + 1 + 3 is 73 and moves the block to a new page. A block longer than a page also
  // starts on a new page if the current one is in use, hence 2, 72 and 28 for blocks of 2 and 100
  // lines.
  const text_pages_case cases[] = {
      {"two short blocks share a page", {{"a", "b"}, {"c"}}, {4}},
      {"a block that just fits the rest of the page", {numbered(68), numbered(3)}, {72}},
      {"a block one line too long for the rest", {numbered(69), numbered(3)}, {69, 3}},
      {"a block longer than a page", {numbered(100)}, {72, 28}},
      {"a long block after a short one", {numbered(2), numbered(100)}, {2, 72, 28}},
      {"a line of 81 characters", {{std::string(81, 'x')}}, {2}},
      {"a line of 80 two-byte characters", {{[] {
          std::string s;
          // The two bytes of ä in UTF-8: 160 bytes in all, but 80 characters, so the line must not
          // wrap.
          for (int i = 0; i < 80; ++i) s += "\xC3\xA4";
          return s;
        }()}}, {1}},
  };
  for (const text_pages_case& c : cases) {
    SCOPED_TRACE(c.name);
    document doc = read_report("report\r\f");
    ASSERT_EQ(doc.pages.size(), 1u);
    // A copy, as appending pages may move the vector's elements and leave a reference dangling.
    const page report = doc.pages[0];
    append_text_pages(doc, c.blocks);
    // Must hold before the loop below indexes the appended pages.
    ASSERT_EQ(doc.pages.size(), 1 + c.page_lines.size()) << visible(shown(doc));
    EXPECT_EQ(doc.pages[0], report);
    for (std::size_t p = 0; p < c.page_lines.size(); ++p) {
      EXPECT_EQ(doc.pages[1 + p].lines.size(), c.page_lines[p]) << "page " << p;
    }
    EXPECT_TRUE(doc.complete);
  }

  document doc;
  // The 82 characters wrap into 80 and 2, and the empty string still makes a line: with a, b and
  // the blank between the blocks, six lines in all.
  append_text_pages(doc, {{"a", "b"}, {std::string(80, 'x') + "yz", ""}});
  EXPECT_EQ(shown(doc), "a\nb\n\n" + std::string(80, 'x') + "\nyz\n\n") << visible(shown(doc));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_TRUE(doc.pages[0].lines[2].runs.empty());  // the blank line between the blocks
}

// Appended text pages stop at kMaxPages like read ones.
TEST(ReaderTest, TextBlocksStopAtThePageBound) {
  std::string most;
  // Leaves room for exactly one more page.
  for (std::size_t p = 0; p + 1 < kMaxPages; ++p) most += "x\r\f";
  document doc = read_report(most);
  ASSERT_EQ(doc.pages.size(), kMaxPages - 1);
  std::vector<std::string> block(100, "line");
  // The block needs pages of 72 and 28 lines. append_document() takes the first, finds the bound
  // reached at the second and clears complete.
  append_text_pages(doc, {block});
  EXPECT_EQ(doc.pages.size(), kMaxPages);
  EXPECT_FALSE(doc.complete);
  EXPECT_EQ(doc.pages.back().lines.size(), 72u);
}

// Pages cost a drawing each: form feeds alone fold to one page, pages with
// text stop at kMaxPages.
TEST(ReaderTest, PagesAreBounded) {
  // The first page is kept because no page stands before it, and the other 302 are left out. The
  // message counts the kept page too, hence 303, and it is rewritten in place, so there is a
  // single warning.
  const document feeds = read_report(std::string(303, '\f'));
  EXPECT_EQ(feeds.pages.size(), 1u);
  EXPECT_TRUE(feeds.complete);
  ASSERT_EQ(feeds.warnings.size(), 1u);
  EXPECT_EQ(feeds.warnings[0].message.english(), "303 empty pages in a row: shown as one");
  EXPECT_EQ(feeds.warnings[0].message.german(), "303 leere Seiten hintereinander: als eine gezeigt");

  std::string most;
  for (std::size_t p = 0; p < kMaxPages; ++p) most += "x\r\f";
  const document full = read_report(most);
  EXPECT_EQ(full.pages.size(), kMaxPages);
  // Reaching the bound is no loss: complete is cleared only when a further page would have to be
  // stored.
  EXPECT_TRUE(full.complete);
  EXPECT_EQ(not_a_report(most, full), std::nullopt);

  const std::string more = most + "y\r\fz\r\f";
  const document cut = read_report(more);
  EXPECT_EQ(cut.pages.size(), kMaxPages);
  EXPECT_FALSE(cut.complete);
  ASSERT_EQ(cut.warnings.size(), 1u);
  // The y stands at most.size() and its CR one further; the form feed after that ends the page too
  // many. Reading stops there, so z raises no second warning.
  EXPECT_EQ(cut.warnings[0].offset, most.size() + 2);
  const auto why = not_a_report(more, cut);
  // Stops the test before an empty optional is dereferenced.
  ASSERT_TRUE(why);
  EXPECT_NE(why->english().find("more than 10000 pages"), std::string::npos) << *why;
  EXPECT_EQ(why->german(), "sie hat mehr als 10000 Seiten (gezeichnet werden höchstens 10000); teilen Sie sie");
}

TEST(ReaderTest, WarningsKeptAreBoundedButCounted) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "a\n";
  const document doc = read_report(bytes);
  EXPECT_EQ(doc.warning_count, 5000u);
  ASSERT_EQ(doc.warnings.size(), kWarningsKept);
  // Each pair "a\n" warns at its line feed, so warning k, counted from 0, has offset 2k + 1. The
  // last one kept has k = kWarningsKept - 1.
  EXPECT_EQ(doc.warnings.back().offset, 2 * kWarningsKept - 1);
  // The limit is one warning in 16 bytes: 5000 * 16 is 80000, far above the 10000 bytes of the
  // input.
  EXPECT_TRUE(not_a_report(bytes, doc));  // one warning in two bytes
}

// A line of 5 MB: wrapped into report lines, nothing lost.
TEST(ReaderTest, HugeLineWrapsIntoReportLines) {
  const std::string bytes = std::string(5'000'000, 'a') + "\r\n";
  const document doc = read_report(bytes);
  // 62 500 lines of 80, 72 to a page: 868 full pages and 4 lines.
  ASSERT_EQ(doc.pages.size(), 869u);
  // 868 pages of 72 hold 62496 lines, which leaves 4 of the 62500.
  EXPECT_EQ(doc.pages.back().lines.size(), 4u);
  std::size_t characters = 0;
  for (const page& p : doc.pages) {
    for (const line& l : p.lines) {
      EXPECT_LE(character_count(plain_text(l)), kColumns);
      // Bytes equal characters here because the text is plain ASCII.
      characters += plain_text(l).size();
    }
  }
  EXPECT_EQ(characters, 5'000'000u);
  // 62499 wraps share one warning, since make_room() sets wrapped_ again after each end_line().
  EXPECT_EQ(doc.warning_count, 1u);
}

// Shared by the two tests below, which rely on its output filling three pages.
const std::vector<std::string_view> kRatenplan99 = {"Sparplan", "", "Vorschlag", "0100", "03", "1996", "99",
                                                    "0500", "0500", "0650", "0800", "2"};

// Runs a report into memory and returns what it wrote to the printer followed by what it wrote to
// the file. A run that does not complete fails the calling test, but its bytes are still returned.
std::string printer_bytes(report_outcome (*run)(std::span<const std::string_view>, report_target&),
                          const std::vector<std::string_view>& parameters) {
  memory_target target;
  const report_outcome outcome = run(parameters, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  return target.printer + target.file;
}

// 147 lines: 18 above the table, 99 rows with 19 blank lines between fives,
// a blank line, the 9 lines of the notes, the closing blank line.
TEST(ReaderTest, NinetyNineYearTableRunsOverThreePages) {
  const document doc = read_report(printer_bytes(ratenplan::run_report, kRatenplan99));
  EXPECT_TRUE(doc.warnings.empty());
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(doc.pages[0].lines.size(), 72u);
  EXPECT_EQ(doc.pages[1].lines.size(), 72u);
  // 147 lines less two full pages of 72.
  ASSERT_EQ(doc.pages[2].lines.size(), 3u);
  // Row 45 (2041) and the blank after it end page 1; row 46 opens page 2.
  EXPECT_EQ(plain_text(doc.pages[0].lines[70]).substr(0, 15), "         3/2041");
  // 18 lines above the table, 45 rows and the 8 blanks after rows 5 to 40 make 71 lines, so the
  // blank after row 45 is the 72nd.
  EXPECT_TRUE(doc.pages[0].lines[71].runs.empty());
  EXPECT_EQ(plain_text(doc.pages[1].lines[0]).substr(0, 15), "         3/2042");
  // Rows 46 to 99 are 54 lines and the blanks after rows 50 to 95 another 10, so the last row has
  // index 63.
  EXPECT_EQ(plain_text(doc.pages[1].lines[63]).substr(0, 15), "         3/2095");
  // The notes are bold from page 2 into page 3.
  EXPECT_EQ(shown(document{{doc.pages[2]}, {}}),
            "<b>     Die Auswirkungen möglicher Steuer auf die Erträge wurden bei der</b>\n"
            "<b>     Berechnung nicht berücksichtigt.</b>\n\n");
  EXPECT_EQ(doc.pages[1].lines[67].runs.at(0).text, "     Hinweise:");
  // Together with the plain run two lines above, this pins where bold begins; the reader carries
  // it over the page end to the last notes.
  EXPECT_TRUE(doc.pages[1].lines[67].runs.at(0).bold);
  EXPECT_TRUE(doc.pages[1].lines[66].runs.empty());
  EXPECT_FALSE(doc.pages[1].lines[65].runs.at(0).bold);
}

TEST(ReaderTest, SeveralRealReportsInOneFile) {
  const std::vector<std::string_view> einmalplan = {"Einmalanlage", "", "", "0010000", "01", "1995", "01",
                                                    "0500", "0500", "0600", "0750", "3"};
  const std::string first = printer_bytes(ratenplan::run_report, kRatenplan99);
  const std::string second = printer_bytes(einmalplan::run_report, einmalplan);
  // The first report takes pages 1 to 3, so the second must start on a page of its own, at index
  // 3, and not go on below the three lines of page 3.
  const document doc = read_report(first + second);
  EXPECT_TRUE(doc.warnings.empty());
  ASSERT_EQ(doc.pages.size(), 4u);
  EXPECT_EQ(plain_text(doc.pages[3].lines.at(6)), "                     Zinsberechnungen für eine Einmalanlage");
  EXPECT_TRUE(doc.pages[3].lines.at(6).runs.at(0).bold);
  EXPECT_EQ(doc.pages[3].lines.size(), 28u);
}

TEST(ReaderTest, FullPageEndedByTheEndOfTheInputIsWarnedAboutInside) {
  // Page 2 is empty, page 3 holds 72 blank lines, and the text after them
  // starts page 4 at the end of the input.
  const std::string bytes = "a\r\f\f" + std::string(72, '\n') + "b";
  const document doc = read_report(bytes);
  // The b lies at offset 76 of 77 bytes. read() ends page 3 only after the input is used up, with
  // at_ at 77, so end_page() has to pull the offset back to 76.
  for (const warning& w : doc.warnings) EXPECT_LT(w.offset, bytes.size()) << w.message;
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(doc.warnings.back().message.english(), "2 empty pages in a row: shown as one");
}

TEST(ReaderTest, PageFilledByBareLineFeedsIsEndedByTheLastOne) {
  // Page 2 is empty, 72 bare line feeds fill page 3 with blank lines and the
  // 73rd, the last byte, ends it: the run of empty pages is warned about there.
  const std::string bytes = "a\r\f\f" + std::string(73, '\n');
  // The line feeds lie at offsets 4 to 76. The one at 76 ends the full page 3, which is left out
  // with a count of 2, and leaves a blank line on page 4. The end of the input ends that page as
  // well and raises the count to 3, while the warning keeps its offset.
  const document doc = read_report(bytes);
  ASSERT_EQ(doc.pages.size(), 2u);
  for (const warning& w : doc.warnings) EXPECT_LT(w.offset, bytes.size()) << w.message;
  ASSERT_FALSE(doc.warnings.empty());
  EXPECT_EQ(doc.warnings.back().offset, 76u);
  EXPECT_EQ(doc.warnings.back().message.english(), "3 empty pages in a row: shown as one");
}

TEST(ReaderTest, EveryWarningHasBothLanguages) {
  // Walks the whole catalog, so phrases that no input in these tests raises are checked as well.
  for (const language::phrase* p : phrases::kAll) EXPECT_EQ(language::phrase_fault(*p), "");
  // ESC Z matches none of the known sequences beyond the ESC, so the message shows two bytes and
  // the b stays ordinary text.
  const document doc = read_report("a\x1b" "Zb\r\n");
  ASSERT_EQ(doc.warnings.size(), 1u);
  const std::string german = doc.warnings[0].message.german();
  EXPECT_TRUE(german.starts_with("unbekannte Folge ") && german.ends_with(": als Text gezeigt"))
      << german;
  EXPECT_TRUE(doc.warnings[0].message.english().starts_with("unknown sequence "));
}

// Every report of every duration in every mode: no page without text. A
// table that fills its page to the last line closes with a form feed at the
// top of the next form, which must not draw a blank page.
TEST(ReaderTest, NoReportHasABlankPage) {
  using launcher::report_kind;
  // Inputs for one report as a user would type them, with the duration filled in. Some fields
  // switch with odd and even durations, so both layouts are covered without doubling the runs.
  const auto inputs_for = [](report_kind report, int years) -> launcher::inputs {
    const std::string n = std::to_string(years);
    switch (report) {
      case report_kind::ratenplan:
        return {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", n}, {"zins", "5 6 7"}};
      case report_kind::einmalplan:
        return {{"einzahlung", "10.000"}, {"start", "01/1996"}, {"laufzeit", n}, {"zins", "5 6 7"},
                {"titel1", "Einmalanlage"}, {"titel2", "Vorschlag"}};
      case report_kind::zielkapital:
        return {{"endkapital", "50.000"}, {"laufzeit", n}, {"rendite", "6,5"}, {"sparjahr", "1900"},
                {"kapitalverzehr", years % 2 == 0 ? "N" : n}};
      case report_kind::zielrente:
        return {{"rente", "100"}, {"laufzeit", n}, {"rendite", "6,5"}, {"sparjahr", "1900"},
                {"kapitalverzehr", years % 2 == 0 ? "N" : n}};
      case report_kind::festgeld:
        return {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "01.01.1900"},
                {"bis", "01.01." + std::to_string(1900 + years)}, {"verzinsung", "J"}};
      case report_kind::sparplan:
        // Odd durations with the Kaufkraft, whose rows take two lines.
        if (years % 2 == 1) {
          return {{"sparrate", "100"}, {"beginn", "01.03.1900"}, {"jahre", n}, {"zins", "3"},
                  {"inflation", "2"}};
        }
        return {{"sparrate", "100"}, {"beginn", "01.03.1900"}, {"jahre", n}, {"zins", "3"}};
    }
    // Reached only by a report kind without a case above; a new kind needs its own inputs there.
    return {};
  };
  int reports = 0;
  for (report_kind report : launcher::all_reports()) {
    // Stepping through each duration moves the table's end down the page, so that it also meets
    // the last line.
    for (int years = 1; years <= 99; ++years) {
      const launcher::preparation p = launcher::prepare(report, inputs_for(report, years));
      // The streamed text is evaluated only on failure, so errors.front() is not touched when a
      // report was prepared.
      ASSERT_TRUE(p.report) << launcher::name_of(report) << " " << years << ": " << p.errors.front().message;
      for (report_mode mode : {report_mode::epson_double_strike, report_mode::epson_emphasized,
                               report_mode::pcl_bold, report_mode::report_file}) {
        const std::string bytes = launcher::build(launcher::with_mode(*p.report, mode)).bytes;
        const document doc = read_report(bytes);
        ++reports;
        for (std::size_t k = 0; k < doc.pages.size(); ++k) {
          bool text = false;
          for (const line& l : doc.pages[k].lines) {
            // Spaces alone do not count as text, the same measure the reader uses for an empty
            // page.
            text = text || plain_text(l).find_first_not_of(' ') != std::string::npos;
          }
          EXPECT_TRUE(text) << launcher::name_of(report) << ", " << years << " years, mode "
                            << static_cast<char>(mode) << ": page " << k + 1 << " of "
                            << doc.pages.size() << " is blank";
        }
        EXPECT_TRUE(doc.warnings.empty()) << doc.warnings.front().message;
      }
    }
  }
  // Guards against loops that pass because they ran too few times: 99 durations in 4 modes for
  // each report.
  EXPECT_EQ(reports, static_cast<int>(launcher::all_reports().size()) * 99 * 4);
}

}  // namespace
}  // namespace quantomat::render
