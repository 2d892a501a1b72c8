// The launcher's computing part: a person's own figures in, a module's
// parameter list out. It parses and checks every input, computes every
// figure a report prints with exact rationals, and runs the module in
// process. It knows nothing of the command line or the web page; errors are
// values that name the input, what is wrong and what is allowed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "frame/currency.h"
#include "frame/module.h"
#include "language/language.h"

namespace quantomat::launcher {

namespace figures {
enum class day_count;  // figures.h
}
struct plan_report;  // plan_report.h

enum class report_kind { ratenplan, einmalplan, zielkapital, zielrente, festgeld, sparplan };

// The reports in the order a person meets them.
std::span<const report_kind> all_reports();
// The subcommand name of a report: "ratenplan", ..., "festgeld".
std::string_view name_of(report_kind report);
// The report of a subcommand name, or nothing.
std::optional<report_kind> report_named(std::string_view name);

// One input of a report, named as the command line (with "--"), the batch
// header and the web form (without) name it.
struct option_info {
  std::string_view name;           // "kapital", "zinssatz", "zins", "titel1", "ausgabe", ...
  std::string_view label;          // German label for a form, without its unit: "Kapital"
  language::phrase help;           // one line for --help, in both languages
  std::string_view example;        // a plausible value: "10.000,00"
  std::string_view default_value;  // taken when the input is absent; empty if none
  bool required = false;
  int values = 1;                  // 3 for zins: three rates, separated by spaces; 0 for a
                                   // flag (rechenweg): no value on the command line, ja or
                                   // nein in a batch or a form
  bool amount = false;             // an amount in the report's currency
  std::span<const std::string_view> choices = {};  // the names it takes, if it is a choice
  std::string_view hint = {};      // a line a form shows under the field, if any
  bool in_example = false;         // shown in the --help example though not required
};
// The label for a form: an amount's names the unit in a way that holds in
// either currency, "Kapital (DM oder EUR)"; other labels as they stand
// ("Laufzeit (Jahre)").
std::string label_of(const option_info& option);

// The currency the text of the waehrung input names: DM or EUR in any case,
// or €; nothing for any other text, an empty one included.
std::optional<currency> currency_named(std::string_view text);

// The currency a report names unless waehrung says otherwise: DM for a plan
// or span that starts before 01.01.2002, EUR from then on. A report goes by
// its first day: ratenplan and einmalplan the month of start, zielkapital
// and zielrente the year of sparjahr, festgeld von, sparplan beginn.
currency currency_on(std::chrono::year_month_day first_day);
// The inputs of a report in the order a form shows them, the common ones
// (titel1, titel2, waehrung, ausgabe) included.
std::span<const option_info> options_of(report_kind report);

// One value of an input that takes one of a few codes, with its German name
// for a form: {"act/360", "act/360 (Euro-Zinsmethode)"}.
struct choice {
  std::string_view value;
  std::string_view label;
};
// The values of verzinsung, zinsmethode and waehrung in the order a form lists
// them; empty for any other input.
std::span<const choice> choices_of(std::string_view option);

// How a report works out its figures, for --help: lines of at most 80
// characters in the language, starting with a blank line, with a worked case.
std::string method_of(report_kind report, language::spoken in = language::spoken::german);

// The option names of a report in the order of options_of, separated by
// ", ": "titel1, titel2, einzahlung, ...".
std::string option_names(report_kind report);

// The fault of a name that is no option of the report: the nearest option
// when one is near ("did you mean"), else every option.
language::text not_an_option(report_kind report, std::string_view name);

// A person's inputs: option name without dashes to the text as typed, UTF-8.
// An absent name, or a value of nothing but spaces, takes its default;
// spaces around a value are dropped (titles are taken as given). zins holds
// three rates separated by spaces; kapitalverzehr empty or "N" means without
// drawdown (the command line's --ohne-kapitalverzehr). A name that is not an
// option of the report is a fault.
using inputs = std::map<std::string, std::string, std::less<>>;

// A fault in one input. The message quotes the value as typed (control
// bytes as \xNN, cut after 40 characters), says what is wrong and what is
// allowed, in both languages, for example
//   von: "30.02.1996" ist kein Kalenderdatum: der Februar 1996 hat 29 Tage
// A figure that the launcher computes and that outgrows its report field
// names the figure and the field's largest value, under the input it comes
// from: the goal (endkapital, rente) for the savings figures, sparjahr for
// the year of the result, start for the year of the last table row,
// einzahlung for ratenplan's total of payments, bis for the interest days,
// kapital for the payout. A capital in a table report's rows is the
// module's own: one that outgrows its column prints as its overflow mark,
// and the report's notes say where it begins.
struct input_error {
  std::string option;   // option name without dashes; empty for the inputs as a whole
  language::text message;  // one line: what is wrong and what is allowed
};

struct built_report_of_list;

// A report ready to run.
struct prepared_report {
  report_kind report = report_kind::ratenplan;
  // The module's own list in its order, bytes as passed: titles converted to
  // code page 437 and padded to 58 bytes, parameter 2 empty. A report
  // written from a value (sparplan) has the output mode byte alone.
  std::vector<std::string> parameters;
  // The currency the report names (waehrung, else by its first day:
  // currency_on); not part of the list.
  currency unit = currency::dm;
  // What a person should know about the figures (for example that there is
  // no saving phase); printed on standard error or shown beside the form.
  std::vector<language::text> notes;
  // Whether the Rechenweg is wanted with the report (rechenweg.h).
  bool rechenweg = false;
  // festgeld: the day count (zinsmethode), which the list does not carry;
  // the Rechenweg names it.
  figures::day_count day_count{};
  // sparplan: the plan's terms, how its figure was found, and the module's
  // value; the list holds only the output mode. Shared by copies.
  std::shared_ptr<const plan_report> plan;
  // The line where its row starts in a batch file; 0 outside a batch.
  long line = 0;
  // The report as built while preparing it (for the notes on its table),
  // with the list and currency it was built from; run and build take these
  // bytes instead of running the module again while the report still has
  // that list and currency and the build completed. Shared by copies; empty
  // when nothing was built.
  std::shared_ptr<const built_report_of_list> built;
};

// Either a report or every fault found in the inputs (never both).
struct preparation {
  std::optional<prepared_report> report;
  std::vector<input_error> errors;
};

// How much prepare works out: the whole report, or only what its faults
// need, without building the report for the notes on its table (for a
// batch's checking pass, whose reports are prepared whole when written).
enum class preparing { whole, faults_only };

// Checks every input and computes every figure of the report. Faults come
// in the order of the form (unknown names first); the figures computed from
// several inputs are checked once those inputs are sound.
preparation prepare(report_kind report, const inputs& given, preparing what = preparing::whole);

// The report with another output mode (the last parameter).
prepared_report with_mode(prepared_report report, report_mode mode);

// What running out of memory inside the exact arithmetic of the figures
// does: the arithmetic library cannot unwind, so the process writes line
// (which must outlive the process's work) to standard error and ends with
// status. A single report's figures are worked out before it is under way;
// a batch under way is cut back first (discard_open_batch), so nothing has
// been written then either. Without it the library aborts.
void on_arithmetic_out_of_memory(std::string_view line, int status);

// The bytes of a report as one list and currency gave them (see
// prepared_report::built).
struct built_report_of_list {
  std::vector<std::string> parameters;
  currency unit = currency::dm;
  report_outcome outcome;
  std::string bytes;  // what the list's output mode sends
};

// Runs the module in process into the target, in the report's currency.
// Each call has its own module state, so calls from several threads need
// no lock (each with its own target), and equal parameters give equal bytes.
report_outcome run(const prepared_report& report, report_target& target);

// The report's bytes built in memory: in mode 4 what the report file would
// get, in modes 1 to 3 what the printer would get. Writes nothing anywhere.
struct built_report {
  report_outcome outcome;
  std::string bytes;
};
built_report build(const prepared_report& report);
// The report built in memory and kept with the list and currency it was
// built from, for prepared_report::built.
std::shared_ptr<const built_report_of_list> build_to_keep(const prepared_report& report);

// The output mode of a report (its last parameter).
report_mode output_mode(const prepared_report& report);

// One figure a person looks for first in a report, in German with its
// unit: {"Zinsertrag", "1.122,19 DM"}.
struct key_figure {
  std::string label;
  std::string value;
};
// The key figures of a report, in the order the report prints them, from
// its list: festgeld the Zinsertrag and the Auszahlungsbetrag; zielkapital
// the pension, the savings rate and the deposit; zielrente the final
// capital, the savings rate and the deposit. Empty for the table reports,
// whose figures are their rows.
std::vector<key_figure> key_figures(const prepared_report& report);

// Batch mode: one report per row of a CSV file (RFC 4180: fields separated
// by commas, a field with commas, quotes or line breaks in double quotes, a
// quote inside doubled; CR LF or LF ends a row; a UTF-8 byte order mark at
// the start is skipped). A file whose header row has semicolons and no comma
// is separated by semicolons, as spreadsheets with decimal commas write it.
// The first row names the columns with the option names (spaces around a
// name are dropped); a row's empty field takes the option's default (for
// kapitalverzehr: without drawdown). Blank lines are skipped.

// One fault of a batch: the line where its row starts (1 is the header),
// the option (empty for the row or the file as a whole), the message.
struct batch_error {
  long line = 0;
  std::string option;
  language::text message;
};
// The fault as "FILE:LINE: option: message" ("FILE:LINE: message" when no
// option is named), in the language.
std::string describe(const batch_error& error, std::string_view file,
                     language::spoken in = language::spoken::german);

// Either one report per row, in the order of the rows, or every fault found
// in any row (never both).
struct batch {
  std::vector<prepared_report> reports;
  std::vector<batch_error> errors;
};
// The rows of a batch one at a time, read as their bytes come, so that a
// batch of any length takes little memory: the header is checked before the
// first row, then each row prepared.
class batch_reader {
 public:
  // Fills the buffer with up to size bytes of the CSV text and returns how
  // many; 0 at its end, a negative number when reading failed.
  using source = std::function<long(char* buffer, std::size_t size)>;
  // common as for prepare_batch; what as for prepare.
  batch_reader(report_kind report, source read, inputs common = {},
               preparing what = preparing::whole);
  ~batch_reader();
  batch_reader(const batch_reader&) = delete;
  batch_reader& operator=(const batch_reader&) = delete;

  // One step of the batch: a row's report, or the faults of a row, of the
  // header or of the file (the header's come first, with no report).
  struct row {
    long line = 0;
    std::optional<prepared_report> report;
    std::vector<batch_error> errors;
  };
  // The next step; nothing when the text is done. After a fault in the
  // header or in the file's structure, or a failed read, nothing follows.
  std::optional<row> next();
  // Whether the source failed (the rows so far are all there were).
  bool read_failed() const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// Checks every row of the CSV text and prepares its report. common holds
// inputs for every row (from the command line, say --ausgabe or --titel1);
// a column of the same name overrides them, even when its field is empty.
batch prepare_batch(report_kind report, std::string_view csv, const inputs& common = {});

}  // namespace quantomat::launcher
