// The figures a person looks for first, read from a report's list.
#include <string>
#include <vector>

#include "launcher/input.h"
#include "launcher/figures.h"
#include "launcher/launcher.h"
#include "launcher/plan_report.h"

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

// sparplan's: the figure solved for, the end capital with its date, what
// was paid in and what the interest brought, and the yearly return.
std::vector<key_figure> plan_figures(const prepared_report& report) {
  if (report.plan == nullptr) return {};
  const sparplan::plan& v = report.plan->value;
  const std::string unit = " " + std::string(unit_of(report.unit));
  const auto cents = [&](std::int64_t c) { return input::german(c, 2) + unit; };
  std::vector<key_figure> figures;
  switch (v.berechnet) {
    case sparplan::gesucht::nichts: break;
    case sparplan::gesucht::sparrate: figures.push_back({"Sparrate (berechnet)", cents(v.sparrate)}); break;
    case sparplan::gesucht::anfangskapital:
      figures.push_back({"Anfangskapital (berechnet)", cents(v.anfangskapital)});
      break;
    case sparplan::gesucht::laufzeit:
      figures.push_back({"Laufzeit (berechnet)", std::to_string(v.jahre) + " Jahre, " + std::to_string(v.monate) + " Monate"});
      break;
    case sparplan::gesucht::zins: figures.push_back({"Zinssatz (berechnet)", input::german(v.zins, 3) + " %"}); break;
  }
  const sparplan::datum end = v.zeilen.empty() ? v.beginn : v.zeilen.back().am;
  figures.push_back({"Endkapital am " + figures::date_text(end), cents(v.endkapital)});
  figures.push_back({"Summe der Einzahlungen", cents(v.summe_einzahlungen)});
  figures.push_back({"Summe der Zinsen", cents(v.summe_zinsen)});
  figures.push_back({"Rendite p.a.", v.rendite ? input::german(*v.rendite, 2) + " %" : "entfällt"});
  return figures;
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
    case report_kind::sparplan: return plan_figures(report);
  }
  return {};
}

}  // namespace quantomat::launcher
