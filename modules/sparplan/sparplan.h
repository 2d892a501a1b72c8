// sparplan: a savings plan as a bank's savings account keeps it: a start
// capital and a rate each period, with its Dynamik, interest credited to
// the cent, a table with one row a year, its totals, the end capital and
// the yearly return. The launcher works out every figure; the report lays
// them out. It is written from that value in process and has no parameter
// list and no program.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/module.h"

namespace quantomat::sparplan {

// The period of the rate.
enum class rhythmus { monatlich, vierteljaehrlich, halbjaehrlich, jaehrlich };
// Whether a period's rate is paid at its start or at its end.
enum class zahlung { vorschuessig, nachschuessig };
// When interest is credited.
enum class gutschrift { jahresende, jahrestag, halbjaehrlich, vierteljaehrlich, monatlich };
// How interest days are counted.
enum class zinsmethode { deutsch, europaeisch, act_360, act_365, act_act };
// The figure that was solved for, if any: it is marked "(berechnet)".
enum class gesucht { nichts, sparrate, anfangskapital, laufzeit, zins };

using datum = std::chrono::year_month_day;

// One row of the table: a year, or what is left of one at the start or the
// end. Amounts are in cents, at most 9.999.999.999,99.
struct zeile {
  datum am;                   // the row's date
  std::int64_t einzahlungen;  // paid in during the row
  std::int64_t zinsen;        // credited during the row
  std::int64_t steuern;       // withheld during the row
  std::int64_t kapital;       // at its end
  std::optional<std::int64_t> kaufkraft;  // the capital in the money of the start
};

// Everything the report prints. Amounts in cents, rates in hundredths of a
// percent unless said otherwise; titles in code page 437, at most 58 bytes.
struct plan {
  std::string titel1, titel2;
  std::int64_t anfangskapital = 0;
  std::int64_t sparrate = 0;
  rhythmus takt = rhythmus::monatlich;
  zahlung zeitpunkt = zahlung::vorschuessig;
  // The Dynamik: a percentage (hundredths), or an amount (cents), or none.
  enum class dynamik { keine, prozent, betrag };
  dynamik dynamik_art = dynamik::keine;
  std::int64_t dynamik_wert = 0;
  int zins = 0;  // thousandths of a percent: 3000 is 3,000 %
  gutschrift zinsgutschrift = gutschrift::jahresende;
  zinsmethode methode = zinsmethode::deutsch;
  datum beginn;
  int jahre = 0, monate = 0;  // the duration
  std::optional<int> inflation;
  gesucht berechnet = gesucht::nichts;
  std::int64_t zielkapital = 0;  // the goal, when a figure was solved for
  // Taxes: whether they were withheld (the Steuern column, the sum and the
  // return after taxes), the input block's lines about them and the notes'
  // sentence about them, in code page 437 (at most 70 bytes a line). Without
  // taxes the notes say that they were left out.
  bool mit_steuern = false;
  std::vector<std::string> steuer_eckdaten;
  std::vector<std::string> steuer_hinweis;
  std::vector<zeile> zeilen;
  std::int64_t summe_einzahlungen = 0, summe_zinsen = 0, summe_steuern = 0;
  std::int64_t endkapital = 0;
  // The yearly return in hundredths of a percent (after taxes where they
  // were withheld), and before taxes; nothing where no payment was made
  // before the end.
  std::optional<long> rendite, rendite_vor_steuern;
};

// The module: its name and its report.
extern const value_module<plan> kReport;

// Writes the report of the plan in the mode into the target, in the
// currency: run_report(kReport, plan, mode, target, unit) of frame/module.h.
inline report_outcome run_report(const plan& p, report_mode mode, report_target& target,
                                 currency unit = currency::dm) {
  return quantomat::run_report(kReport, p, mode, target, unit);
}

}  // namespace quantomat::sparplan
