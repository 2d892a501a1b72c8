/*
 * Supplies form queries paired with the parameter lists expected for them, and runs a report
 * module on such a list in memory. A case carries the report name, which selects the module, and
 * the currency, which goes to the module beside the list and not in it. The mode byte is not part
 * of a case either: module_bytes appends it as the last parameter, so one case serves both the
 * file and the printer output.
 */
#include "tests/web/web_cases.h"

#include <span>

#include "frame/channel.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

namespace quantomat::testing {

// Pads with blanks to 58 bytes and cuts anything longer. The length counts bytes, not characters,
// so an umlaut in UTF-8 takes two of them. title("Rente") is five letters and 53 blanks.
std::string title(std::string_view text) {
  std::string t(text);
  t.resize(58, ' ');
  return t;
}

// The table is built on the first call and lives to the end of the program, so references to it
// stay valid. Parameters are positional digit strings with leading zeros, whose width differs by
// report: 50.000 is "00050000" in zielkapital. Rates are in hundredths of a percent, 6,5 being
// "0650", and the amounts of festgeld in hundredths of the unit, 10.000,00 being "000001000000".
// The last four of festgeld are all days, then the odd days, months and years: "00715", "025",
// "00011", "001" is 360 + 330 + 25 = 715.
const std::vector<web_case>& web_cases() {
  // Figures by python3 with fractions from the rules of each report, for
  // example festgeld 10.000 DM at 5,5 % from 05.01.1996 to 31.12.1997 on
  // 30/360: T = 360 + 330 + 25 = 715 days, one year 10.550,00, then 355
  // days rnd(10550 * 5,5 * 355 / 36000) = 572,19: 11.122,19.
  static const std::vector<web_case> cases = {
      {"ratenplan of the manual page", "ratenplan",
       "titel1=Sparplan&titel2=Vorschlag&einzahlung=100&start=03%2F1996&laufzeit=3&agio=5"
       "&zins=5+6%2C5+8",
       {title("Sparplan"), "", title("Vorschlag"), "0100", "03", "1996", "03", "0500", "0500",
        "0650", "0800"}},
      {"einmalplan with group dots and no premium", "einmalplan",
       "titel1=Anlage&titel2=&einzahlung=10.000&start=01%2F1995&laufzeit=1&agio=0"
       "&zins=5+6+7%2C5",
       {title("Anlage"), "", title(""), "0010000", "01", "1995", "01", "0000", "0500", "0600",
        "0750"}},
      {"zielkapital with drawdown", "zielkapital",
       "titel1=Sparziel&titel2=Vorschlag&endkapital=50.000&laufzeit=10&rendite=6&sparjahr=2000"
       "&kapitalverzehr=15",
       // r = ceil(50000 / (12,39 * s(10))) = 307, deposit ceil(50000 / 1,06^10) = 27920,
       // pension floor(50000 * 1,06^15 / (12,39 * s(15))) = 415.
       {title("Sparziel"), "", title("Vorschlag"), "0000415", "10", "0600", "J", "00050000",
        "0000307", "00027920", "15", "2000", "2010"}},
      {"zielrente without drawdown", "zielrente",
       "titel1=Rente&titel2=&rente=1.000&laufzeit=20&rendite=5&sparjahr=2001&kapitalverzehr=N",
       // E = ceil(1000 * 12,325 / 0,05) = 246500, r = 605, deposit 92904.
       {title("Rente"), "", title(""), "001000", "20", "0500", "N", "000246500", "00000605",
        "000092904", "00", "2001", "2021"}},
      {"zielrente with drawdown", "zielrente",
       "titel1=Rente&titel2=mit+Verzehr&rente=1500&laufzeit=15&rendite=7%2C5&sparjahr=1998"
       "&kapitalverzehr=20",
       // E = ceil(1500 * f * s(20) / q^20) = 190956, r = 586, deposit 64537.
       {title("Rente"), "", title("mit Verzehr"), "001500", "15", "0750", "J", "000190956",
        "00000586", "000064537", "20", "1998", "2013"}},
      {"festgeld yearly on 30/360", "festgeld",
       "titel1=Festgeld&titel2=Vorschlag&kapital=10.000%2C00&zinssatz=5%2C5&von=05.01.1996"
       "&bis=31.12.1997&verzinsung=J&zinsmethode=30%2F360",
       {title("Festgeld"), "", title("Vorschlag"), "000001000000", "1996", "01", "05", "1997", "12",
        "31", "000000000000112219", "000000000001112219", "J", "0550", "00715", "025", "00011",
        "001"}},
      {"festgeld once at the end on act/365", "festgeld",
       "titel1=&titel2=&kapital=5000&zinssatz=3&von=01.03.2000&bis=01.03.2001&verzinsung=K"
       "&zinsmethode=act%2F365",
       // 365 days, 5000 * 3 * 365 / 36500 = 150,00; one year, no months, no days.
       // Without a second title line the report names its terms there.
       {title(""), "", title("act/365 (englische Zinsmethode), Gutschrift am Ende"), "000000500000", "2000", "03", "01", "2001", "03", "01",
        "000000000000015000", "000000000000515000", "K", "0300", "00365", "000", "00000", "001"}},
      {"festgeld monthly on act/360", "festgeld",
       "titel1=Monatlich&titel2=&kapital=1.000&zinssatz=12&von=15.01.2001&bis=20.03.2001"
       "&verzinsung=M&zinsmethode=act%2F360",
       // 64 days: two months of their own days, 31 and 28: rnd(1000 * 12 * 31 / 36000)
       // = 10,33 and rnd(1010,33 * 12 * 28 / 36000) = 9,43, then 5 days
       // rnd(1019,76 * 12 * 5 / 36000) = 1,70: 1021,46.
       {title("Monatlich"), "", title("act/360 (Euro-Zinsmethode), monatliche Gutschrift"),
        "000000100000", "2001", "01", "15", "2001", "03", "20",
        "000000000000002146", "000000000000102146", "M", "1200", "00064", "005", "00002",
        "000"}},
      // The currency names the unit only: the lists are those of DM.
      {"ratenplan in EUR with DM in its title", "ratenplan",
       "titel1=Sparplan+in+DM&titel2=Vorschlag&einzahlung=100&start=03%2F1996&laufzeit=3&agio=5"
       "&zins=5+6%2C5+8&waehrung=EUR",
       {title("Sparplan in DM"), "", title("Vorschlag"), "0100", "03", "1996", "03", "0500",
        "0500", "0650", "0800"},
       currency::eur},
      {"festgeld of 2026 in EUR by its date", "festgeld",
       "titel1=Festgeld&titel2=Angebot&kapital=10.000+EUR&zinssatz=3&von=01.01.2026&bis=01.01.2027"
       "&verzinsung=J&zinsmethode=act%2F360",
       // One whole year of its own 365 days: rnd(10000 * 3 * 365 / 36000) = 304,17.
       {title("Festgeld"), "", title("Angebot"), "000001000000", "2026", "01", "01", "2027", "01",
        "01", "000000000000030417", "000000000001030417", "J", "0300", "00365", "000", "00000",
        "001"},
       currency::eur},
      {"zielkapital in EUR", "zielkapital",
       "titel1=Sparziel&titel2=Vorschlag&endkapital=50.000&laufzeit=10&rendite=6&sparjahr=2000"
       "&kapitalverzehr=15&waehrung=EUR",
       {title("Sparziel"), "", title("Vorschlag"), "0000415", "10", "0600", "J", "00050000",
        "0000307", "00027920", "15", "2000", "2010"},
       currency::eur},
  };
  return cases;
}

// Returns the bytes the module wrote, or a text with the reason if it did not complete.
std::string module_bytes(const web_case& c, char mode) {
  // A copy, as the case belongs to the shared table and must not gain a mode byte with every call.
  std::vector<std::string> list = c.parameters;
  // Builds a string of one character, so '4' becomes the parameter "4" behind those of the case.
  list.emplace_back(1, mode);
  // The views point into the strings of list, so list must not change from here on: growing it
  // could move the strings and leave the views dangling. Both live until the module has run.
  const std::vector<std::string_view> views(list.begin(), list.end());
  const std::span<const std::string_view> p(views);
  memory_target target;
  // Starts as a refusal, so that a report name matching none of the tests below ends in the
  // refusal text and not in empty output that looks like a result.
  report_outcome outcome = report_outcome::rejected(0);
  // The names exclude each other, so at most one module runs and writes to target.
  if (c.report == "ratenplan") outcome = ratenplan::run_report(p, target, c.unit);
  if (c.report == "einmalplan") outcome = einmalplan::run_report(p, target, c.unit);
  // zielkapital and zielrente share one module; the first argument tells it which of the two to
  // make.
  if (c.report == "zielkapital") outcome = sparziel::run_report(sparziel::zielkapital, p, target, c.unit);
  if (c.report == "zielrente") outcome = sparziel::run_report(sparziel::zielrente, p, target, c.unit);
  if (c.report == "festgeld") outcome = festgeld::run_report(p, target, c.unit);
  // The reason goes into the returned text, so a test that compares it with expected report bytes
  // fails and shows why.
  if (outcome.what != report_outcome::kind::completed) return "module refused: " + outcome.fault;
  // The target collects file and printer output apart. Any mode other than '4' reads the printer
  // side.
  return mode == '4' ? target.file : target.printer;
}

}  // namespace quantomat::testing
