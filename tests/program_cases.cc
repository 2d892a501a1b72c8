/*
 * Holds fixed, valid inputs and works out the reports they should give. Each row joins one list of
 * fields to two ways into its module, one on the real devices and one into a target the caller
 * supplies, so a test can run the program and compare it with the same report built in memory. The
 * launcher's case has no such module call here, so its expected report is read from a file.
 */
#include "tests/program_cases.h"

#include <fstream>
#include <sstream>

#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

namespace quantomat::testing {

std::vector<std::string> program_case::arguments(const std::string& mode) const {
  std::vector<std::string> args = fields;
  args.push_back(mode);
  return args;
}

const std::vector<program_case>& program_cases() {
  using params = std::span<const std::string_view>;
  // Built at the first call and kept to the end, so references to a row stay valid. Tests pick
  // rows by index, so the order matters. Numbers are padded with zeros because the programs check
  // the width of a field: 10000 is written "0010000" to fill 7 bytes.
  static const std::vector<program_case> cases = {
      {"ratenplan",
       {"Titel eins", "x", "Titel zwei", "0100", "03", "1996", "03", "0500", "0500", "0650", "0800"},
       [](params p) { return ratenplan::run_report(p); },
       [](params p, report_target& t) { return ratenplan::run_report(p, t); }},
      {"einmalplan",
       {"Titel eins", "x", "Titel zwei", "0010000", "01", "1995", "01", "0500", "0500", "0600", "0750"},
       [](params p) { return einmalplan::run_report(p); },
       [](params p, report_target& t) { return einmalplan::run_report(p, t); }},
      {"zielkapital",
       {"Titel eins", "x", "Titel zwei", "0001500", "00", "0750", "J", "00050000", "0000250",
        "00012000", "15", "2010", "2030"},
       [](params p) { return sparziel::run_report(sparziel::zielkapital, p); },
       [](params p, report_target& t) { return sparziel::run_report(sparziel::zielkapital, p, t); }},
      {"zielrente",
       {"Titel eins", "x", "Titel zwei", "002000", "25", "1025", "N", "999999999", "12345678",
        "000000000", "15", "1998", "0000"},
       [](params p) { return sparziel::run_report(sparziel::zielrente, p); },
       [](params p, report_target& t) { return sparziel::run_report(sparziel::zielrente, p, t); }},
      {"festgeld",
       {"Titel eins", "x", "Titel zwei", "001000000000", "1996", "01", "05", "1997", "12", "31",
        "000000000000550000", "000000000010550000", "J", "0550", "00720", "026", "00011", "001"},
       [](params p) { return festgeld::run_report(p); },
       [](params p, report_target& t) { return festgeld::run_report(p, t); }},
  };
  return cases;
}

std::string in_memory_report(const program_case& p, const std::string& mode) {
  const std::vector<std::string> args = p.arguments(mode);
  // The views point into args, which must therefore outlive the run.
  const std::vector<std::string_view> views(args.begin(), args.end());
  memory_target target;
  // A refused or failed run gives an empty string, so a caller that needs a report has to check
  // for that.
  if (p.run_into(views, target).what != report_outcome::kind::completed) return {};
  return mode == "4" ? target.file : target.printer;
}

const launcher_case& sparplan_case() {
  // The lambda runs once, at the first call; binary mode keeps the report's control bytes as they
  // are.
  static const launcher_case c = [] {
    std::ifstream in(std::string(QUANTOMAT_EXPECTED_DIR) + "/sparplan_worked_mode4.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return launcher_case{QUANTOMAT_LAUNCHER,
                         {"sparplan", "--titel1", "Titel eins", "--titel2", "Titel zwei", "--sparrate", "100",
                          "--beginn", "01.01.2026", "--jahre", "1", "--zins", "3", "--inflation", "2"},
                         bytes.str()};
  }();
  return c;
}

}  // namespace quantomat::testing
