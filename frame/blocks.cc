/*
 * Composes the shared report blocks as report_line values and sends them through the
 * output_channel in the order they are to be read. The writer keeps no position on the page, so
 * the layout follows from the order of the calls alone. Emphasis is a switch in that stream: it
 * holds for the lines after it until it is switched off. finish_report comes last, since it
 * delivers the report.
 */
#include "frame/blocks.h"

#include "frame/fixed_text.h"

namespace quantomat {

namespace {

constexpr int kTextColumn = 6;
constexpr int kTitleColumn = 12;
// Also the limit for text lines: from column 6, 70 characters end in column 75.
constexpr std::size_t kRuleWidth = 70;
constexpr cp437_text kRuleChar{u8"─"};

constexpr cp437_text kHinweise{u8"Hinweise:"};

constexpr cp437_text kResultNotes[] = {
    u8"Die Zahlen und Eckdaten sind sorgfältig zusammengestellt worden.",
    u8"Für die Richtigkeit der Rechenergebnisse kann jedoch keine",
    u8"Haftung übernommen werden.",
};
constexpr cp437_text kSavingsGoalNote{u8"Alle Rechenergebnisse sind ohne Agio/Disagio berechnet."};
constexpr cp437_text kAdvice[] = {
    u8"Bei einer Einmalanlage sollte der Auszahlplan frühestens",
    u8"nach einem Jahr beginnen!",
};

// The order matters: write_table_notes takes entries 0 to 3 as fixed notes, and 4 and 5 as the tax
// sentence a caller can replace.
constexpr cp437_text kTableNotes[] = {
    u8"Die angegebenen Werte sind nur Rechenbeispiele und können keinen Auf-",
    u8"schluß über die künftige Wertentwicklung geben.",
    u8"Die Zahlen sind sorgfältig zusammengestellt worden.",
    u8"Für die Richtigkeit kann jedoch keine Haftung übernommen werden.",
    u8"Die Auswirkungen möglicher Steuer auf die Erträge wurden bei der",
    u8"Berechnung nicht berücksichtigt.",
};

// The width must not exceed kRuleWidth, the capacity of the returned text.
fixed_text<kRuleWidth> rule_of(std::size_t width) {
  fixed_text<kRuleWidth> rule;
  for (std::size_t i = 0; i < width; ++i) rule.append(kRuleChar);
  return rule;
}

}  // namespace

void report_writer::write_blank_lines(int count) {
  for (int i = 0; i < count; ++i) write_line(report_line{});
}

void report_writer::write_rule_line() { write_text_line(rule_of(kRuleWidth)); }

// Longer text is cut after 70 characters, not wrapped.
void report_writer::write_text_line(std::string_view text) {
  write_line(report_line{{kTextColumn, text.substr(0, kRuleWidth)}});
}

void report_writer::write_title_block(std::string_view title1, std::string_view title2,
                                      const report_line& module_title) {
  write_blank_lines(2);
  write_line(report_line{{kTitleColumn, title1}});
  write_line(report_line{{kTitleColumn, title2}});
  write_blank_lines(1);
  write_rule_line();
  emphasis_on();
  write_line(module_title);
  emphasis_off();
  write_rule_line();
}

// The underline takes its length from the heading's bytes, which works because CP437 has one byte
// for a character: "Hinweise:" gets 9 dashes. In UTF-8 each umlaut would make it too long.
void report_writer::write_section_heading(std::string_view heading) {
  write_text_line(heading);
  write_text_line(rule_of(heading.size()));
  write_blank_lines(1);
}

void report_writer::write_result_notes(result_notes kind) {
  write_section_heading(kHinweise);
  for (const cp437_text& note : kResultNotes) write_text_line(note);
  if (kind != result_notes::plain) {
    write_text_line(kSavingsGoalNote);
    if (kind == result_notes::savings_goal_with_advice) {
      for (const cp437_text& advice : kAdvice) write_text_line(advice);
    } else {
      // Stands in for the two advice lines, so both savings-goal kinds take 9 lines and whatever
      // follows starts at the same height.
      write_blank_lines(2);
    }
  }
  emphasis_off();
}

void report_writer::write_table_notes() {
  const std::string_view taxes[] = {kTableNotes[4], kTableNotes[5]};
  write_table_notes(taxes);
}

// With an empty span the block ends after the four fixed notes.
void report_writer::write_table_notes(std::span<const std::string_view> tax_lines) {
  write_rule_line();
  write_blank_lines(1);
  emphasis_on();
  write_text_line(kHinweise);
  for (std::size_t k = 0; k < 4; ++k) write_text_line(kTableNotes[k]);
  for (const std::string_view line : tax_lines) write_text_line(line);
  emphasis_off();
}

std::optional<error_number> finish_report(output_channel& channel) {
  // An empty line ended by "\r\f" instead of "\r\n"; it must precede close, which hands over the
  // collected bytes.
  channel.write_page_line(report_line{});
  return channel.close();
}

}  // namespace quantomat
