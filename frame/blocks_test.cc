/*
 * Checks the report blocks by the exact bytes that arrive in a memory_target. bytes_of runs a
 * block between open and close of a channel, and the tests compare its result with bytes put
 * together by the helpers of tests/report_bytes.h. The printer modes make the emphasis switches
 * visible as escape sequences, while the report file mode leaves them out. One further test covers
 * the conversion of fixed texts to CP437.
 */
#include "frame/blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/cp437.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using testing::at;
using testing::blank;
using testing::line;
using testing::rule;
using testing::same_report;
using testing::text;

// Returns the bytes that the blocks written by `blocks` send in the mode.
template <class Blocks>
std::string bytes_of(report_mode mode, Blocks blocks) {
  // Declared before the channel, which keeps a pointer to it, so that the target outlives the
  // channel.
  memory_target target;
  output_channel channel;
  EXPECT_FALSE(channel.open(mode, target));
  report_writer writer(channel);
  blocks(writer);
  // The bytes reach the target only when close commits them, so the strings can't be read before
  // this. An empty optional means success, hence EXPECT_FALSE.
  EXPECT_FALSE(channel.close());
  return mode == report_mode::report_file ? target.file : target.printer;
}

// Counts printed lines: an emphasis sequence ends in "\r" alone and adds nothing.
int count_lines(std::string_view bytes) {
  int n = 0;
  for (char c : bytes) n += c == '\n';
  return n;
}

TEST(Cp437Test, FixedTextsConvertAtCompileTime) {
  static constexpr cp437_text kText{u8"äöüÄÖÜß─ Auf-"};
  // 7 letters, the dash, the space and "Auf-" make 7 + 1 + 1 + 4 = 13 bytes; the UTF-8 source has
  // 22.
  static_assert(kText.size() == 13);
  EXPECT_EQ(kText.view(), "\x84\x94\x81\x8E\x99\x9A\xE1\xC4 Auf-");
  static constexpr cp437_text kBoxes{u8"═║╔¢£¥₧ƒ°±²·■\u00a0"};
  EXPECT_EQ(kBoxes.view(), "\xCD\xBA\xC9\x9B\x9C\x9D\x9E\x9F\xF8\xF1\xFD\xFA\xFE\xFF");
}

TEST(ReportBlocksTest, TitleBlock) {
  // Padded to the 58 characters of a title field. The expected line has no padding, because
  // trailing spaces are trimmed before a line is sent.
  const std::string title1 = "Erster Titel" + std::string(46, ' ');
  const std::string title2(58, 'T');
  const std::string got = bytes_of(report_mode::epson_emphasized, [&](report_writer& w) {
    w.write_title_block(title1, title2, report_line{{21, "Modul"}});
  });
  // "\x1b" and "E" are separate literals because E is a hex digit and would otherwise be read as
  // part of the escape; the same holds for F.
  EXPECT_TRUE(same_report(blank(2) + line({{12, "Erster Titel"}}) +
                              line({{12, title2}}) + blank() + rule() + "\x1b" "E\r" +
                              line({{21, "Modul"}}) + "\x1b" "F\r" + rule(),
                          got));
  // A full title ends in column 69.
  EXPECT_NE(got.find(std::string(11, ' ') + title2 + "\r\n"), std::string::npos);
}

TEST(ReportBlocksTest, TitleTextsOfSpacesAreBlankLines) {
  const std::string spaces(58, ' ');
  const std::string got = bytes_of(report_mode::report_file, [&](report_writer& w) {
    w.write_title_block(spaces, spaces, report_line{{21, "Modul"}});
  });
  // Five blank lines: two leading ones, the two titles trimmed to nothing, and the one before the
  // rule.
  EXPECT_TRUE(same_report(blank(5) + rule() + line({{21, "Modul"}}) + rule(), got));
}

TEST(ReportBlocksTest, SectionHeadingsAndTextLines) {
  const std::string got = bytes_of(report_mode::report_file, [](report_writer& w) {
    w.write_section_heading(kEckdaten);
    w.write_section_heading(kRechenergebnisse);
    w.write_text_line("oder");
    w.write_blank_lines(3);
  });
  // The underlines have 28 and 17 dashes, one for each character of the heading, with "ü" counted
  // once.
  EXPECT_TRUE(same_report(text("Eckdaten für die Berechnung:") +
                              text("────────────────────────────") + blank() +
                              text("Rechenergebnisse:") + text("─────────────────") + blank() +
                              text("oder") + blank(3),
                          got));
}

TEST(ReportBlocksTest, ResultNotes) {
  const std::string head = text("Hinweise:") + text("─────────") + blank() +
                           text("Die Zahlen und Eckdaten sind sorgfältig zusammengestellt worden.") +
                           text("Für die Richtigkeit der Rechenergebnisse kann jedoch keine") +
                           text("Haftung übernommen werden.");
  const std::string goal = text("Alle Rechenergebnisse sind ohne Agio/Disagio berechnet.");
  struct notes_case {
    result_notes kind;
    std::string expected;  // bytes in mode "3", without the final emphasis off
    int lines;
  };
  const notes_case cases[] = {
      {result_notes::plain, head, 6},
      {result_notes::savings_goal, head + goal + blank(2), 9},
      {result_notes::savings_goal_with_advice,
       head + goal + text("Bei einer Einmalanlage sollte der Auszahlplan frühestens") +
           text("nach einem Jahr beginnen!"),
       9},
  };
  for (const notes_case& c : cases) {
    // A printer mode is needed here: in report file mode the closing emphasis switch would leave
    // no bytes to check.
    const std::string got =
        bytes_of(report_mode::pcl_bold, [&](report_writer& w) { w.write_result_notes(c.kind); });
    // Only the off sequence is expected, since write_result_notes leaves switching on to its
    // caller.
    EXPECT_TRUE(same_report(c.expected + "\x1b(s0B\r", got));
    EXPECT_EQ(count_lines(got), c.lines);
  }
}

TEST(ReportBlocksTest, TableNotes) {
  const std::string got =
      bytes_of(report_mode::epson_double_strike, [](report_writer& w) { w.write_table_notes(); });
  // The on sequence comes after the rule and the blank line, so those two print without emphasis.
  // G and H are not hex digits, so these literals need no split.
  EXPECT_TRUE(same_report(
      rule() + blank() + "\x1bG\r" + text("Hinweise:") +
          text("Die angegebenen Werte sind nur Rechenbeispiele und können keinen Auf-") +
          text("schluß über die künftige Wertentwicklung geben.") +
          text("Die Zahlen sind sorgfältig zusammengestellt worden.") +
          text("Für die Richtigkeit kann jedoch keine Haftung übernommen werden.") +
          text("Die Auswirkungen möglicher Steuer auf die Erträge wurden bei der") +
          text("Berechnung nicht berücksichtigt.") + "\x1bH\r",
      got));
}

TEST(ReportBlocksTest, FinishReportEndsWithFormFeedAndCloses) {
  memory_target target;
  // Text already in the target shows that a commit appends and does not replace.
  target.file = "before";
  output_channel channel;
  ASSERT_FALSE(channel.open(report_mode::report_file, target));
  EXPECT_FALSE(finish_report(channel));
  EXPECT_FALSE(channel.is_open());
  // The closing line is empty, so it adds just "\r\f".
  EXPECT_EQ(target.file, "before\r\f");
}

}  // namespace
}  // namespace quantomat
