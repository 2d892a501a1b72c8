/*
 * Runs a report module into memory and builds the text blocks that its output is compared with.
 * The mode byte, which comes last in the parameters, decides both where report_of() looks for the
 * output and which switches emphasis_of() puts into the expected blocks. lines_of() cuts a report
 * into lines for checks on single ones.
 */
#include "tests/module_reports.h"

namespace quantomat::testing {

std::string report_of(report_function run, const std::vector<std::string_view>& parameters) {
  memory_target target;
  const report_outcome outcome = run(parameters, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::completed) << outcome.fault;
  EXPECT_EQ(outcome.return_code, 0);
  EXPECT_FALSE(target.is_open);
  // The parameters must not be empty, as back() has no meaning then. Failed expectations above do
  // not stop the function, so the text is returned even so.
  return parameters.back() == "4" ? target.file : target.printer;
}

emphasis emphasis_of(char mode) {
  switch (mode) {
    case '1': return {"\x1bG\r", "\x1bH\r"};
    // The literals are split because E and F are hex digits: joined, \x1bE would be read as one
    // escape. G, H and the bracket end the escape by themselves.
    case '2': return {"\x1b" "E\r", "\x1b" "F\r"};
    case '3': return {"\x1b(s3B\r", "\x1b(s0B\r"};
    default: return {"", ""};
  }
}

std::string title_block(char mode, std::initializer_list<at> module_title) {
  const emphasis e = emphasis_of(mode);
  return blank(2) + line({{12, "Titel eins"}}) + line({{12, "Titel zwei"}}) + blank() + rule() +
         e.on + line(module_title) + e.off + rule();
}

std::string table_notes(char mode) {
  const emphasis e = emphasis_of(mode);
  return rule() + blank() + e.on + text("Hinweise:") +
         text("Die angegebenen Werte sind nur Rechenbeispiele und können keinen Auf-") +
         text("schluß über die künftige Wertentwicklung geben.") +
         text("Die Zahlen sind sorgfältig zusammengestellt worden.") +
         text("Für die Richtigkeit kann jedoch keine Haftung übernommen werden.") +
         text("Die Auswirkungen möglicher Steuer auf die Erträge wurden bei der") +
         text("Berechnung nicht berücksichtigt.") + e.off;
}

std::string expected_result_notes(char mode, bool savings_goal, bool advice) {
  std::string notes = text("Hinweise:") + text("─────────") + blank() +
                      text("Die Zahlen und Eckdaten sind sorgfältig zusammengestellt worden.") +
                      text("Für die Richtigkeit der Rechenergebnisse kann jedoch keine") +
                      text("Haftung übernommen werden.");
  // The advice flag has an effect only together with savings_goal; without advice, two blank lines
  // take the place of its two lines.
  if (savings_goal) {
    notes += text("Alle Rechenergebnisse sind ohne Agio/Disagio berechnet.");
    notes += advice ? text("Bei einer Einmalanlage sollte der Auszahlplan frühestens") +
                          text("nach einem Jahr beginnen!")
                    : blank(2);
  }
  // Unlike table_notes(), the block holds only the off switch, so the on switch is not part of
  // what it returns.
  return notes + emphasis_of(mode).off;
}

std::vector<std::string> lines_of(std::string_view report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\n') {
      std::string_view l = report.substr(start, i - start);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.emplace_back(l);
      start = i + 1;
    }
  }
  // Text after the last LF is dropped, such as a closing CR FF. A CR FF between pages stays at the
  // front of the next line: A CR LF CR FF B CR LF gives A, then CR FF B.
  return lines;
}

}  // namespace quantomat::testing
