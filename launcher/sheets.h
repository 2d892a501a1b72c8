// The table of each report for a spreadsheet (spreadsheet.h), filled with
// the report's own figures: the rows of the module's table as it prints
// them (tables.h) for ratenplan and einmalplan, the credits of the
// computation the report's figures came from for festgeld, and the figures
// of the parameter list for zielkapital and zielrente. Only the rows: no
// total line, which a spreadsheet sums itself.
//
//   ratenplan, einmalplan  Jahr;Kapital zu 5,00 %;Kapital zu 6,50 %;Kapital zu 8,00 %
//       one row a year: the year of the row as the table prints it
//       ("3/1997" is 1997), a capital that the module prints as its
//       overflow mark an empty field
//   festgeld               Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher
//       one row a credit (the Zinsstaffel)
//   zielkapital, zielrente Endkapital;Laufzeit;Rendite;Kapitalverzehr;Monatsrente;
//                          Sparrate;Einlage;Sparjahr;Ergebnisjahr
//       one row; Kapitalverzehr the years, or "ohne"
//   sparplan               Datum;Einzahlungen;Zinsen;Steuern;Kapital;Kaufkraft
//       one row a year, as the report prints it; Steuern where taxes were
//       withheld and Kaufkraft where an inflation was given, else left out
#pragma once

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/spreadsheet.h"

namespace quantomat::launcher::sheets {

// The column names of the report's table, from its list alone (the report
// is not built): what a batch compares, whose rows share one header.
std::vector<std::string> columns_of(const prepared_report& report);

// The report's table: columns_of and its rows.
spreadsheet::table table_of(const prepared_report& report);

}  // namespace quantomat::launcher::sheets
