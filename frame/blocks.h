// The blocks every report shares: title block, rule and text lines, section
// headings, the two notes blocks, and the report end.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "frame/channel.h"
#include "frame/cp437.h"
#include "frame/currency.h"
#include "frame/report_line.h"

namespace quantomat {

// The section headings of the result-form reports.
inline constexpr cp437_text kEckdaten{u8"Eckdaten für die Berechnung:"};
inline constexpr cp437_text kRechenergebnisse{u8"Rechenergebnisse:"};

// Whether the result-form notes carry the savings-goal lines, and with them
// the advice for a one-time deposit.
enum class result_notes { plain, savings_goal, savings_goal_with_advice };

// Writes whole report lines and blocks into an open channel, for a report
// in the given currency.
class report_writer {
 public:
  explicit report_writer(output_channel& channel, currency unit = currency::dm)
      : channel_(channel), unit_(unit) {}

  // The unit that stands after each amount: "DM" or "EUR". It is the last
  // text of its line, so "EUR" takes the blank column after "DM".
  std::string_view unit() const { return unit_of(unit_); }

  void write_line(const report_line& line) { channel_.write_line(line); }
  void emphasis_on() { channel_.emphasis_on(); }
  void emphasis_off() { channel_.emphasis_off(); }

  // Writes count lines of 80 spaces.
  void write_blank_lines(int count);
  // Writes 70 "─" in columns 6 to 75.
  void write_rule_line();
  // Writes the text (at most 70 characters) from column 6.
  void write_text_line(std::string_view text);
  // Writes two blank lines, the two title texts from column 12, a blank
  // line, a rule line, the module's title line with emphasis, a rule line.
  void write_title_block(std::string_view title1, std::string_view title2,
                         const report_line& module_title);
  // Writes the heading, its underline of as many "─", and a blank line.
  void write_section_heading(std::string_view heading);
  // Writes the notes of the result-form reports, 6 lines, or 9 with the
  // savings-goal lines (the advice or two blank lines in its place), then
  // switches emphasis off. Emphasis is on already.
  void write_result_notes(result_notes kind);
  // Writes the notes of the table reports: rule line, blank line, and
  // "Hinweise:" with its six lines in emphasis.
  void write_table_notes();
  // The same with other lines (each at most 70 characters) in place of its
  // last two, the sentence that taxes were left out.
  void write_table_notes(std::span<const std::string_view> tax_lines);

 private:
  output_channel& channel_;
  currency unit_;
};

// Writes the closing blank line with page advance and closes the channel.
std::optional<error_number> finish_report(output_channel& channel);

}  // namespace quantomat
