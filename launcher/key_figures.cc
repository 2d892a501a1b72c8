// The figures a person looks for first, read from a report's list.
#include <string>
#include <vector>

#include "launcher/input.h"
#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

// A digit field of the list in German notation with its unit: decimals are
// those the field implies (festgeld's Pfennig), whole fields print ",00" as
// the report does.
std::string amount(const prepared_report& report, std::size_t index, int decimals) {
  std::string digits = report.parameters.at(index);
  if (decimals == 0) digits += "00";
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  return input::german_digits(digits, 2) + " " + std::string(unit_of(report.unit));
}

// A year field of the list, without its leading zeros.
std::string year(const prepared_report& report, std::size_t index) {
  return std::to_string(std::stoi(report.parameters.at(index)));
}

}  // namespace

std::vector<key_figure> key_figures(const prepared_report& report) {
  switch (report.report) {
    case report_kind::festgeld:
      return {{"Zinsertrag", amount(report, 10, 2)}, {"Auszahlungsbetrag", amount(report, 11, 2)}};
    case report_kind::zielkapital:
      return {{"Monatliche Rente ab " + year(report, 12), amount(report, 3, 0)},
              {"Monatliche Sparrate ab " + year(report, 11), amount(report, 8, 0)},
              {"Einmalige Einlage im Jahr " + year(report, 11), amount(report, 9, 0)}};
    case report_kind::zielrente:
      return {{"Endkapital im Jahr " + year(report, 12), amount(report, 7, 0)},
              {"Monatliche Sparrate ab " + year(report, 11), amount(report, 8, 0)},
              {"Einmalige Einlage im Jahr " + year(report, 11), amount(report, 9, 0)}};
    case report_kind::ratenplan:
    case report_kind::einmalplan: return {};
  }
  return {};
}

}  // namespace quantomat::launcher
