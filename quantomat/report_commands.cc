// The five report subcommands: a person's figures from the command line or
// a CSV file, through the launcher, to the module's channel, to standard
// output as the parameter list, or drawn into files.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/outside_text.h"
#include "frame/posix_target.h"
#include "frame/program.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/rechenweg.h"
#include "launcher/sheets.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/channel_words.h"
#include "quantomat/input_files.h"
#include "quantomat/report_file_count.h"
#include "quantomat/standard_output.h"
#include "quantomat/speech.h"
#include "quantomat/table_file.h"

namespace quantomat::program {

namespace {

using launcher::option_info;
using launcher::prepared_report;
using launcher::report_kind;
using language::text;

constexpr int kBadInputStatus = 2;
// A drawing or the parameter list could not be written (the channel's
// failures are kChannelFailureStatus).
constexpr int kOutputFailedStatus = 1;
constexpr int kInternalFaultStatus = 70;

// The drawdown choice of the savings goals: --kapitalverzehr m or
// --ohne-kapitalverzehr.
constexpr std::string_view kDrawdown = "kapitalverzehr";

struct rendering {
  std::string_view option;  // "pdf"
  std::string path;
  CLI::Option* given = nullptr;
};

// What the command line of one report subcommand holds after parsing.
struct report_command {
  report_kind report = report_kind::ratenplan;
  std::string name;  // "festgeld"
  std::vector<const option_info*> infos;
  std::vector<std::vector<std::string>> values;  // per info, as given
  std::vector<CLI::Option*> options;             // per info
  bool without_drawdown = false;
  bool list_parameters = false;
  CLI::Option* rechenweg = nullptr;  // the flag --rechenweg
  std::string csv;
  CLI::Option* csv_option = nullptr;
  std::string table;  // --tabelle: the CSV file of the table
  CLI::Option* table_option = nullptr;
  std::vector<rendering> renderings;
  const command_parts* parts = nullptr;

  std::string prefix() const { return "quantomat " + name + ": "; }
  bool table_wanted() const { return table_option != nullptr && table_option->count() > 0; }
};

// Prints the line; its outside text is escaped where it is quoted, and
// once more here, so that no control byte reaches the terminal.
void print_error(const std::string& line) { std::cerr << escaped(line) << '\n'; }

bool terminal_watches() { return ::isatty(STDERR_FILENO) == 1; }

std::string shell_word(std::string_view text) {
  if (!text.empty() && text.find_first_of(" \"'$\\`!*?;&|<>()#~") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Whether the report's module takes a parameter list (--parameter prints
// it); sparplan is written from a value.
bool lists_parameters(report_kind report) { return report != report_kind::sparplan; }

// The example of a subcommand's --help: every required input with a
// plausible value.
std::string example_of(report_kind report) {
  std::string command = "quantomat " + std::string(launcher::name_of(report));
  for (const option_info& info : launcher::options_of(report)) {
    if (!info.required && !info.in_example && info.name != kDrawdown) continue;
    command += " --" + std::string(info.name);
    if (info.values > 1) {
      command += " " + std::string(info.example);
    } else {
      command += " " + shell_word(info.example);
    }
  }
  return say(text(lists_parameters(report) ? phrases::example_footer : phrases::example_footer_of_value,
                  command));
}

// The person's inputs as the command line gave them.
launcher::inputs inputs_of(const report_command& command) {
  launcher::inputs given;
  for (std::size_t i = 0; i < command.infos.size(); ++i) {
    if (command.options[i]->count() == 0) continue;
    if (command.infos[i]->values == 0) {
      given[std::string(command.infos[i]->name)] = "ja";
      continue;
    }
    std::string value;
    for (std::size_t k = 0; k < command.values[i].size(); ++k) {
      value += (k > 0 ? " " : "") + command.values[i][k];
    }
    given[std::string(command.infos[i]->name)] = value;
  }
  if (command.without_drawdown) given[std::string(kDrawdown)] = "N";
  return given;
}

bool takes_drawdown(const report_command& command) {
  for (const option_info* info : command.infos) {
    if (info->name == kDrawdown) return true;
  }
  return false;
}

void print_notes(const report_command& command, const prepared_report& report) {
  for (const text& note : report.notes) print_error(command.prefix() + say(text(phrases::note, note)));
}

int print_parameters(const report_command& command, const std::vector<prepared_report>& reports) {
  std::string list;
  for (const prepared_report& report : reports) {
    for (const std::string& parameter : report.parameters) list += parameter + '\n';
  }
  if (!write_standard_output(list)) {
    print_error(command.prefix() + say(text(phrases::cannot_list, cause_of(errno))));
    return kOutputFailedStatus;
  }
  return 0;
}

int internal_fault(const report_command& command, const report_outcome& outcome) {
  print_error(command.prefix() + say(outcome.fault.empty()
                                         ? text(phrases::internal_fault)
                                         : text(phrases::internal_fault_because, outcome.fault)));
  return kInternalFaultStatus;
}

// The line that names a channel failure, for the command with the prefix;
// what_happened follows unless the file could not be cut back, whose words
// say what stays.
std::string channel_failure_line(const std::string& prefix, error_number error, report_mode mode,
                                 const target_failure& failure, const text& what_happened) {
  return prefix + channel_failure_words(error, mode, failure) +
         (failure.cut_back_error != 0 ? std::string() : say(what_happened));
}

int channel_failure(const report_command& command, error_number error, report_mode mode,
                    const target_failure& failure, const text& what_happened) {
  std::cerr << std::flush;
  write_channel_failure_diagnostic(STDERR_FILENO, error);
  try {
    print_error(channel_failure_line(command.prefix(), error, mode, failure, what_happened));
  } catch (const std::bad_alloc&) {
    say_without_heap({"quantomat ", command.name, ": ", heapless(phrases::out_of_memory_words)});
  }
  return kChannelFailureStatus;
}

// The prefix of the command under way, for the words of an owed diagnostic.
std::string g_owing_prefix;

// The words of a report file that could not be cut back, for an ending
// signal that comes before channel_failure prints them; escaped as
// print_error does.
std::string owed_words(error_number error, const target_failure& failure) {
  return escaped(channel_failure_line(g_owing_prefix, error, report_mode::report_file, failure, {})) + "\n";
}

// Running out of memory before a report was under way: the input is too
// large to handle. Nothing was written.
int out_of_memory(const report_command& command) {
  const bool batch = command.csv_option != nullptr && command.csv_option->count() > 0;
  say_without_heap({"quantomat ", command.name, ": ",
                    heapless(batch ? phrases::out_of_memory_batch : phrases::out_of_memory_input)});
  return kBadInputStatus;
}

// A report built in memory fails only when memory runs out.
bool out_of_memory_in_build(const launcher::built_report& built) {
  return built.outcome.what == report_outcome::kind::channel_failure;
}

// Why a batch report's table columns (own) are not those of the first
// report's (at first_line): the first column where they differ; nothing
// when they are the same.
std::optional<text> other_columns(const std::vector<std::string>& own,
                                  const std::vector<std::string>& first, long first_line) {
  if (own == first) return std::nullopt;
  std::size_t k = 0;
  while (k < own.size() && k < first.size() && own[k] == first[k]) ++k;
  const auto name = [&](const std::vector<std::string>& columns) {
    return k < columns.size() ? text(columns[k]) : text(phrases::no_column);
  };
  return text(phrases::batch_table_columns, name(own), std::to_string(first_line), name(first));
}

// Whether two paths name one file, or would.
bool same_path(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// Builds the reports with emphasis and draws them into the files asked for.
int render_reports(const report_command& command, const std::vector<prepared_report>& reports) {
  end_on_broken_pipe();
  // Each report's bytes, then its Rechenweg on pages of its own.
  std::vector<drawn_report> drawn;
  for (const prepared_report& report : reports) {
    launcher::built_report built =
        launcher::build(launcher::with_mode(report, report_mode::epson_emphasized));
    if (out_of_memory_in_build(built)) return out_of_memory(command);
    if (built.outcome.what != report_outcome::kind::completed) {
      return internal_fault(command, built.outcome);
    }
    drawn.push_back({std::move(built.bytes), report.rechenweg
                                                 ? launcher::blocks_of(launcher::rechenweg(report))
                                                 : std::vector<std::vector<std::string>>{}});
  }
  std::vector<drawing_request> drawings;
  for (const rendering& wanted : command.renderings) {
    if (wanted.given->count() > 0) drawings.push_back({wanted.option, wanted.path});
  }
  return command.parts->draw(command.prefix(), drawn, drawings,
                             command.table_wanted() ? command.table : std::string());
}

// Adds the Rechenweg of a report that asks for it to the text for standard
// output; in a batch headed by the line of its row in the file (named by
// where: "von plaene.csv"); the heading is German, as the Rechenweg is in
// every locale. Worked out before the report is written, so that running
// out of memory on it finds nothing written yet.
void add_rechenweg(std::string& shown, const prepared_report& report, const std::string& where = {}) {
  if (!report.rechenweg) return;
  if (!shown.empty()) shown += '\n';
  if (report.line > 0) shown += "Zeile " + std::to_string(report.line) + " " + where + "\n\n";
  for (const std::string& line : launcher::lines_of(launcher::rechenweg(report))) {
    shown += line + '\n';
  }
}

// Writes the Rechenweg text, if any, on standard output.
int print_rechenweg(const report_command& command, const std::string& shown) {
  if (!shown.empty() && !write_standard_output(shown)) {
    print_error(command.prefix() + say(text(phrases::rechenweg_cannot_write, cause_of(errno))));
    return kOutputFailedStatus;
  }
  return 0;
}

std::string number(std::size_t n) { return launcher::input::german(static_cast<std::int64_t>(n), 0); }

// On a terminal, the line that says where the table went.
void tell_table(const report_command& command) {
  if (command.table_wanted() && terminal_watches()) {
    print_error(say(text(phrases::table_written, escaped(command.table))));
  }
}

// Prints a fault of the table, if any, with what came of the reports
// (after); whether there was none.
bool table_ok(const report_command& command, const std::optional<std::string>& fault,
              const text& after = {}) {
  if (!fault) return true;
  print_error(command.prefix() + say(text(phrases::table_fault, *fault)) + say(after));
  return false;
}

// Puts the table, if one is wanted, in place once the reports are written;
// the status.
int table_in_place(const report_command& command, table_file& table) {
  if (!command.table_wanted()) return 0;
  if (const std::optional<std::string> fault = table.finish()) {
    print_error(command.prefix() + say(text(phrases::table_after_report, *fault)));
    return kOutputFailedStatus;
  }
  tell_table(command);
  return 0;
}

// On a terminal, one line that says where the reports went: the report
// file and how many reports it now holds, or the printer.
void tell_where(report_mode mode, std::size_t written) {
  if (!terminal_watches()) return;
  if (mode != report_mode::report_file) {
    const std::string printer(printer_path());
    print_error(say(written == 1 ? text(phrases::printed, printer)
                                 : text(phrases::printed_batch, printer, number(written))));
    return;
  }
  const std::optional<report_file_count> count = count_report_file();
  if (!count) return;
  const std::string file = "./QUANTOMA.TXT";
  print_error(say(written == 1 ? text(phrases::appended, file, number(count->reports),
                                      number(count->bytes))
                               : text(phrases::appended_batch, file, number(count->reports),
                                      number(count->bytes), number(written))));
}

// One report through the module into the printer or QUANTOMA.TXT here.
int write_report(const report_command& command, const prepared_report& report) {
  posix_target target;
  const report_outcome outcome = launcher::run(report, target);
  switch (outcome.what) {
    case report_outcome::kind::completed:
      tell_where(launcher::output_mode(report), 1);
      return 0;
    case report_outcome::kind::rejected:
      return internal_fault(command, outcome);
    case report_outcome::kind::channel_failure:
      return channel_failure(command, outcome.error, launcher::output_mode(report), target.failure(),
                             "");
  }
  return kInternalFaultStatus;
}

bool rendering_wanted(const report_command& command) {
  for (const rendering& wanted : command.renderings) {
    if (wanted.given->count() > 0) return true;
  }
  return false;
}

int run_single(const report_command& command) {
  const launcher::inputs given = inputs_of(command);
  bool drawdown_missing = false;
  if (takes_drawdown(command) && given.find(kDrawdown) == given.end()) {
    print_error(command.prefix() + say(text(phrases::drawdown_missing)));
    drawdown_missing = true;
  }
  const launcher::preparation preparation = launcher::prepare(command.report, given);
  for (const launcher::input_error& error : preparation.errors) {
    if (drawdown_missing && error.option == kDrawdown) continue;
    print_error(command.prefix() + (error.option.empty() ? "" : "--" + error.option + ": ") +
                say(error.message));
  }
  if (!preparation.report || drawdown_missing) return kBadInputStatus;
  const prepared_report& report = *preparation.report;
  print_notes(command, report);
  if (command.list_parameters) return print_parameters(command, {report});
  // The table is written whole beside the report before the report is,
  // and put in place once the report is written.
  table_file table;
  if (command.table_wanted()) {
    if (!table_ok(command, table.open(command.table, launcher::sheets::columns_of(report), false))) {
      return kBadInputStatus;
    }
    std::optional<std::string> fault = table.add(report);
    if (!fault) fault = table.complete();
    if (!table_ok(command, fault)) return kOutputFailedStatus;
  }
  if (rendering_wanted(command)) {
    if (const int status = render_reports(command, {report}); status != 0) return status;
    return table_in_place(command, table);
  }
  std::string rechenweg;
  add_rechenweg(rechenweg, report);
  if (const int status = write_report(command, report); status != 0) return status;
  if (const int status = table_in_place(command, table); status != 0) return status;
  return print_rechenweg(command, rechenweg);
}

// The most bytes of reports a batch hands to the report file at once.
constexpr std::size_t kBatchBlockBytes = std::size_t{1} << 20;

// Batch mode: a checking pass over every row that keeps no more than the
// faults (printed as they are found), then a writing pass that prepares
// each row again and streams its report, so that a batch of any length
// runs in little memory.
int run_batch(const report_command& command) {
  const auto start = std::chrono::steady_clock::now();
  const std::string file_name =
      command.csv == "-" ? say(text(phrases::standard_input_name)) : escaped(command.csv);
  batch_input input;
  std::string fault;
  if (!input.open(command.csv, fault)) {
    print_error(command.prefix() + say(text(phrases::csv_fault, fault)));
    return kBadInputStatus;
  }
  const std::string rows_from =
      command.csv == "-" ? "der Standardeingabe" : "von " + escaped(command.csv);
  const launcher::inputs common = inputs_of(command);
  const auto source = [&input](char* buffer, std::size_t size) { return input.read(buffer, size); };

  std::size_t rows = 0;
  bool faulty = false;
  report_mode mode = report_mode::report_file;
  std::size_t other_output = 0;  // the first report with another output than report 1
  // The table's columns, those of the first report's; every report must
  // have them.
  std::vector<std::string> columns;
  long first_line = 0;
  {
    launcher::batch_reader reader(command.report, source, common, launcher::preparing::faults_only);
    while (const std::optional<launcher::batch_reader::row> row = reader.next()) {
      for (const launcher::batch_error& error : row->errors) {
        print_error(launcher::describe(error, file_name, spoken()));
      }
      faulty = faulty || !row->errors.empty();
      if (!row->report) continue;
      ++rows;
      const report_mode row_mode = launcher::output_mode(*row->report);
      if (rows == 1) {
        mode = row_mode;
      } else if (row_mode != mode && other_output == 0) {
        other_output = rows;
      }
      if (command.table_wanted()) {
        std::vector<std::string> own = launcher::sheets::columns_of(*row->report);
        if (rows == 1) {
          columns = std::move(own);
          first_line = row->line;
        } else if (const std::optional<text> fault = other_columns(own, columns, first_line)) {
          print_error(launcher::describe({row->line, "", *fault}, file_name, spoken()));
          faulty = true;
        }
      }
    }
    if (reader.read_failed()) {
      print_error(command.prefix() + say(text(phrases::csv_fault, input.fault())));
      return kBadInputStatus;
    }
  }
  if (faulty) return kBadInputStatus;
  if (rows == 0) {
    print_error(command.prefix() + say(text(phrases::csv_no_rows, file_name)));
    return kBadInputStatus;
  }
  const bool writing = !command.list_parameters && !rendering_wanted(command);
  if (writing && other_output != 0) {
    print_error(command.prefix() +
                say(text(phrases::batch_one_output, std::to_string(other_output))));
    return kBadInputStatus;
  }

  // The table, made beside its path before any report is written.
  table_file table;
  if (command.table_wanted()) {
    if (command.csv != "-" && same_path(command.table, command.csv)) {
      print_error(command.prefix() +
                  say(text(phrases::table_fault,
                           text(phrases::refuse_table_batch_file, escaped(command.table)))));
      return kBadInputStatus;
    }
    if (!table_ok(command, table.open(command.table, columns, true))) return kBadInputStatus;
  }
  // The one place a batch's reports reach the table: a report's rows, in
  // the order of the rows; false when that failed, with the fault printed
  // and what came of the batch (after).
  const auto add_to_table = [&](const prepared_report& report, const text& after) {
    return !command.table_wanted() || table_ok(command, table.add(report), after);
  };
  const auto complete_table = [&](const text& after) {
    return !command.table_wanted() || table_ok(command, table.complete(), after);
  };

  // The writing pass: the same rows again, all sound now.
  if (!input.rewind()) {
    print_error(command.prefix() + say(text(phrases::csv_fault, input.fault())));
    return kBadInputStatus;
  }
  launcher::batch_reader reader(command.report, source, common);
  progress_bar progress(rows, start);
  std::string rechenweg;  // of the rows that ask for it, shown once all are written
  std::size_t done = 0;
  std::optional<launcher::batch_reader::row> row;
  // The next report, its notes printed; nothing when the rows differ from
  // those checked (the file changed meanwhile).
  const auto next_report = [&]() -> const prepared_report* {
    row = reader.next();
    if (!row || !row->report || done == rows) return nullptr;
    ++done;
    if (!row->report->notes.empty()) progress.clear();
    for (const text& note : row->report->notes) {
      print_error(command.prefix() + say(text(phrases::report_note, std::to_string(done), note)));
    }
    add_rechenweg(rechenweg, *row->report, rows_from);
    return &*row->report;
  };
  const auto changed = [&](const text& what_happened) {
    progress.clear();
    print_error(command.prefix() + say(text(phrases::batch_changed, file_name, what_happened)));
    return kBadInputStatus;
  };
  const auto rows_left = [&] { return done < rows || reader.next(); };

  if (command.list_parameters) {
    while (done < rows) {
      const prepared_report* report = next_report();
      if (report == nullptr) return changed({});
      if (const int status = print_parameters(command, {*report})) return status;
    }
    return rows_left() ? changed({}) : 0;
  }
  if (rendering_wanted(command)) {
    // A drawing is made whole in memory; its own limits bound it.
    std::vector<prepared_report> reports;
    while (done < rows) {
      const prepared_report* report = next_report();
      if (report == nullptr) return changed({});
      if (!add_to_table(*report, {})) return kOutputFailedStatus;
      reports.push_back(*report);
    }
    if (rows_left()) return changed({});
    if (!complete_table({})) return kOutputFailedStatus;
    if (const int status = render_reports(command, reports); status != 0) return status;
    return table_in_place(command, table);
  }

  if (mode != report_mode::report_file) {
    // The printer takes the reports one after another.
    while (done < rows) {
      const std::size_t sent = done;
      const prepared_report* report = next_report();
      if (report == nullptr || launcher::output_mode(*report) != mode) {
        return changed(text(phrases::printed_earlier, std::to_string(sent)));
      }
      const text printed_so_far(phrases::printed_before, std::to_string(sent), std::to_string(rows));
      if (!add_to_table(*report, printed_so_far)) return kOutputFailedStatus;
      // The last report makes the table complete: once the printer has
      // taken it, the table goes in place even if a signal comes.
      if (done == rows && !complete_table(printed_so_far)) return kOutputFailedStatus;
      posix_target printer;
      const report_outcome outcome = launcher::run(*report, printer);
      if (outcome.what == report_outcome::kind::rejected) return internal_fault(command, outcome);
      if (outcome.what == report_outcome::kind::channel_failure) {
        progress.clear();
        return channel_failure(command, outcome.error, mode, printer.failure(),
                               say(text(phrases::printed_before, std::to_string(sent),
                                        std::to_string(rows))));
      }
      progress.update(done);
    }
    progress.clear();
    tell_where(mode, rows);
    if (const int status = table_in_place(command, table); status != 0) return status;
    return print_rechenweg(command, rechenweg);
  }

  // The file takes the batch in blocks under one lock and one journal, and
  // keeps it whole or nothing of it.
  const text none_written(phrases::nothing_of_batch);
  posix_target file;
  if (const std::optional<error_number> error = file.open(report_mode::report_file)) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  if (const std::optional<error_number> error = file.begin_batch()) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  memory_target block;  // the reports built since the last block went out
  block.file.reserve(kBatchBlockBytes + (kBatchBlockBytes >> 2));
  const auto send_block = [&]() -> std::optional<error_number> {
    const std::optional<error_number> error = file.append_block(block.file);
    block.file.clear();
    return error;
  };
  while (done < rows) {
    const prepared_report* report = next_report();
    if (report == nullptr || launcher::output_mode(*report) != mode) {
      file.abandon();
      return changed(none_written);
    }
    const report_outcome outcome = launcher::run(*report, block);
    if (outcome.what != report_outcome::kind::completed) {
      file.abandon();
      progress.clear();
      return internal_fault(command, outcome);
    }
    if (!add_to_table(*report, none_written)) {
      file.abandon();
      progress.clear();
      return kOutputFailedStatus;
    }
    if (block.file.size() >= kBatchBlockBytes) {
      if (const std::optional<error_number> error = send_block()) {
        progress.clear();
        return channel_failure(command, *error, mode, file.failure(), none_written);
      }
    }
    progress.update(done);
  }
  if (rows_left()) {
    file.abandon();
    return changed(none_written);
  }
  progress.clear();
  if (const std::optional<error_number> error = send_block()) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  // Complete before the batch is in the file: a signal held until then
  // puts it in place.
  if (!complete_table(none_written)) {
    file.abandon();
    return kOutputFailedStatus;
  }
  if (const std::optional<error_number> error = file.end_batch()) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  tell_where(mode, rows);
  if (const int status = table_in_place(command, table); status != 0) return status;
  return print_rechenweg(command, rechenweg);
}

// Options that cannot go together, each named on its own line.
bool conflicting(const report_command& command) {
  bool conflict = false;
  if (command.list_parameters && command.rechenweg != nullptr && command.rechenweg->count() > 0) {
    print_error(command.prefix() + say(text(phrases::rechenweg_or_list)));
    conflict = true;
  }
  if (command.list_parameters && command.table_wanted()) {
    print_error(command.prefix() + say(text(phrases::table_or_list)));
    conflict = true;
  }
  for (const rendering& wanted : command.renderings) {
    if (wanted.given->count() == 0) continue;
    const std::string option = "--" + std::string(wanted.option);
    if (command.list_parameters) {
      print_error(command.prefix() + say(text(phrases::draw_or_list, std::string(wanted.option))));
      conflict = true;
    }
    for (std::size_t i = 0; i < command.infos.size(); ++i) {
      if (command.infos[i]->name == "ausgabe" && command.options[i]->count() > 0) {
        print_error(command.prefix() +
                    say(text(phrases::draw_without_output, std::string(wanted.option))));
        conflict = true;
      }
    }
  }
  return conflict;
}

int run_command(const report_command& command) {
  if (conflicting(command)) return kBadInputStatus;
  // Before anything is read: the helper reads the same input.
  if (rendering_wanted(command) && command.parts->draw == nullptr) {
    return run_in_helper(kRenderHelper);
  }
  install_signal_handling();
  try {
    g_owing_prefix = command.prefix();
    word_owed_diagnostic_with(owed_words);
    return command.csv_option->count() > 0 ? run_batch(command) : run_single(command);
  } catch (const std::bad_alloc&) {
    // A report under way meets it in the module, as the channel's 099.
    return out_of_memory(command);
  }
}

std::string upper(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void add_report_command(CLI::App& app, chosen_command& chosen, report_kind report,
                        const command_parts& parts, command_setup setup) {
  static constexpr const language::phrase* descriptions[] = {
      &phrases::describe_ratenplan, &phrases::describe_einmalplan, &phrases::describe_zielkapital,
      &phrases::describe_zielrente, &phrases::describe_festgeld, &phrases::describe_sparplan,
  };
  const bool helped = setup != command_setup::running;
  // A text that only the help shows.
  const auto help_text = [helped](const text& t) { return helped ? say(t) : std::string(); };
  const std::string description = help_text(text(*descriptions[static_cast<int>(report)]));
  if (setup == command_setup::listed) {
    app.add_subcommand(std::string(launcher::name_of(report)), description);
    return;
  }
  auto command = std::make_shared<report_command>();
  command->parts = &parts;
  command->report = report;
  command->name = std::string(launcher::name_of(report));
  for (const option_info& info : launcher::options_of(report)) command->infos.push_back(&info);
  command->values.resize(command->infos.size());

  CLI::App* sub = app.add_subcommand(command->name, description);
  // Written out only when the help is asked for.
  sub->footer([report] { return launcher::method_of(report, spoken()) + example_of(report); });
  // The help flag comes with the other options, after the required ones.
  sub->set_help_flag();

  // The required inputs first, then the drawdown choice, then the rest.
  command->options.resize(command->infos.size());
  // Named in every setup: an option without a group is hidden, also from
  // the argument library's messages.
  const std::string options_group = say(text(phrases::group_options));
  const std::string required_group = say(text(phrases::group_required));
  CLI::Option* drawdown = nullptr;
  auto add = [&](std::size_t i) {
    const option_info& info = *command->infos[i];
    if (info.values == 0) {
      CLI::Option* flag = sub->add_flag("--" + std::string(info.name));
      flag->description(help_text(text(info.help)));
      flag->group(options_group);
      command->options[i] = flag;
      if (info.name == "rechenweg") command->rechenweg = flag;
      return;
    }
    std::string help = help_text(text(info.help));
    if (helped && !info.example.empty() && info.default_value.empty()) {
      help = say(text(phrases::help_with_example, help, std::string(info.example)));
    }
    CLI::Option* option =
        sub->add_option("--" + std::string(info.name), command->values[i], help);
    // A list takes up to its count, so that the launcher names a short one.
    std::string metavariable = upper(info.name);
    if (info.values > 1) {
      metavariable.clear();
      for (int k = 1; k <= info.values; ++k) {
        metavariable += (k > 1 ? " " : "") + upper(info.name) + std::to_string(k);
      }
    }
    option->expected(info.values > 1 ? 1 : info.values, info.values)->type_name(metavariable);
    if (!info.default_value.empty()) option->default_str(std::string(info.default_value));
    // Required inputs are checked by the launcher, so that every missing one
    // is named at once, and so that a batch can give them as columns.
    option->group(info.required ? required_group : options_group);
    command->options[i] = option;
    if (info.name == kDrawdown) drawdown = option;
  };
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) {
      sub->set_help_flag("-h,--help", help_text(text(phrases::help_flag)))->group(options_group);
    }
    for (std::size_t i = 0; i < command->infos.size(); ++i) {
      const option_info& info = *command->infos[i];
      const int wanted = info.name == kDrawdown ? 1 : info.required ? 0 : 2;
      if (wanted == pass) add(i);
    }
    if (pass == 1 && drawdown != nullptr) {
      const std::string one_of = say(text(phrases::group_one_of));
      drawdown->group(one_of);
      CLI::Option* without = sub->add_flag("--ohne-kapitalverzehr", command->without_drawdown,
                                           help_text(text(phrases::help_without_drawdown)));
      without->group(one_of);
      without->excludes(drawdown);
    }
  }

  const std::string file = help_text(text(phrases::file_placeholder));
  if (lists_parameters(report)) {
    sub->add_flag("--parameter", command->list_parameters, help_text(text(phrases::help_parameter)))
        ->group(options_group);
  }
  command->csv_option = sub->add_option("--csv", command->csv, help_text(text(phrases::help_csv)));
  command->csv_option->type_name(file)->group(options_group);
  command->table_option =
      sub->add_option("--tabelle", command->table, say(text(phrases::help_tabelle)));
  command->table_option->type_name(file)->group(options_group);
  command->renderings = {
      {"pdf", {}, nullptr},
      {"html", {}, nullptr},
      {"png", {}, nullptr},
      {"svg", {}, nullptr},
  };
  for (rendering& wanted : command->renderings) {
    const bool pages = wanted.option == "png" || wanted.option == "svg";
    wanted.given = sub->add_option(
        "--" + std::string(wanted.option), wanted.path,
        help_text(text(pages ? phrases::help_draw_pages : phrases::help_draw, upper(wanted.option))));
    wanted.given->type_name(file)->group(options_group);
  }

  sub->callback([command, &chosen] { chosen = [command] { return run_command(*command); }; });
}

}  // namespace

void add_report_commands(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                         std::string_view only, command_setup setup) {
  for (report_kind report : launcher::all_reports()) {
    if (only.empty() || launcher::name_of(report) == only) add_report_command(app, chosen, report, parts, setup);
  }
}

}  // namespace quantomat::program
