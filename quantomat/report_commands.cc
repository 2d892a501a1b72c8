// The five report subcommands: a person's figures from the command line or
// a CSV file, through the launcher, to the module's channel, to standard
// output as the parameter list, or drawn into files.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame/posix_target.h"
#include "frame/program.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/report_output.h"
#include "quantomat/speech.h"
#include "render/render.h"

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
  render::format format;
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
  std::string csv;
  CLI::Option* csv_option = nullptr;
  std::vector<rendering> renderings;

  std::string prefix() const { return "quantomat " + name + ": "; }
};

void print_error(const std::string& line) { std::cerr << line << '\n'; }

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

// The example of a subcommand's --help: every required input with a
// plausible value.
std::string example_of(report_kind report) {
  std::string command = "quantomat " + std::string(launcher::name_of(report));
  for (const option_info& info : launcher::options_of(report)) {
    if (!info.required && info.name != kDrawdown) continue;
    command += " --" + std::string(info.name);
    if (info.values > 1) {
      command += " " + std::string(info.example);
    } else {
      command += " " + shell_word(info.example);
    }
  }
  return say(text(phrases::example_footer, command));
}

// The person's inputs as the command line gave them.
launcher::inputs inputs_of(const report_command& command) {
  launcher::inputs given;
  for (std::size_t i = 0; i < command.infos.size(); ++i) {
    if (command.options[i]->count() == 0) continue;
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

int channel_failure(const report_command& command, error_number error, report_mode mode,
                    const target_failure& failure, const std::string& what_happened) {
  std::cerr << std::flush;
  write_channel_failure_diagnostic(STDERR_FILENO, error);
  print_error(command.prefix() + channel_failure_words(error, mode, failure) + what_happened);
  return kChannelFailureStatus;
}

// Builds the reports with emphasis and draws them into the files asked for.
int render_reports(const report_command& command, const std::vector<prepared_report>& reports) {
  std::string bytes;
  for (const prepared_report& report : reports) {
    const launcher::built_report built =
        launcher::build(launcher::with_mode(report, report_mode::epson_emphasized));
    if (built.outcome.what != report_outcome::kind::completed) {
      return internal_fault(command, built.outcome);
    }
    bytes += built.bytes;
  }
  const render::document document = render::read_report(bytes);
  for (const render::warning& warning : document.warnings) {
    print_error(command.prefix() +
                say(text(phrases::byte_warning, std::to_string(warning.offset), warning.message)));
  }
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (const rendering& wanted : command.renderings) {
    if (wanted.given->count() == 0) continue;
    render::drawing drawing = render::draw(document, wanted.format);
    if (!drawing.error.empty()) {
      print_error(command.prefix() +
                  say(text(phrases::cannot_draw, std::string(wanted.option), drawing.error)));
      return kOutputFailedStatus;
    }
    std::vector<std::string> names = render::page_file_names(wanted.path, drawing.files.size());
    paths.insert(paths.end(), names.begin(), names.end());
    contents.insert(contents.end(), std::make_move_iterator(drawing.files.begin()),
                    std::make_move_iterator(drawing.files.end()));
  }
  if (const std::optional<std::string> refused = refused_outputs(paths)) {
    print_error(command.prefix() + *refused);
    return kBadInputStatus;
  }
  if (const std::optional<std::string> error = write_files(paths, contents)) {
    print_error(command.prefix() + *error);
    return kOutputFailedStatus;
  }
  if (terminal_watches()) {
    std::string names;
    for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + path;
    print_error(say(text(phrases::drawn, names)));
  }
  return 0;
}

std::string number(std::size_t n) { return launcher::input::german(static_cast<std::int64_t>(n), 0); }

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
  if (rendering_wanted(command)) return render_reports(command, {report});
  return write_report(command, report);
}

// Batch mode: every row checked first, then all reports into one channel.
int run_batch(const report_command& command) {
  const auto start = std::chrono::steady_clock::now();
  std::string fault;
  const std::optional<std::string> csv_text = read_all(command.csv, fault);
  if (!csv_text) {
    print_error(command.prefix() + say(text(phrases::csv_fault, fault)));
    return kBadInputStatus;
  }
  const std::string file_name =
      command.csv == "-" ? say(text(phrases::standard_input_name)) : command.csv;

  launcher::batch batch = launcher::prepare_batch(command.report, *csv_text, inputs_of(command));
  for (const launcher::batch_error& error : batch.errors) {
    print_error(launcher::describe(error, file_name, spoken()));
  }
  if (!batch.errors.empty()) return kBadInputStatus;
  std::vector<prepared_report>& reports = batch.reports;
  if (reports.empty()) {
    print_error(command.prefix() + say(text(phrases::csv_no_rows, file_name)));
    return kBadInputStatus;
  }
  for (std::size_t i = 0; i < reports.size(); ++i) {
    for (const text& note : reports[i].notes) {
      print_error(command.prefix() + say(text(phrases::report_note, std::to_string(i + 1), note)));
    }
  }
  if (command.list_parameters) return print_parameters(command, reports);
  if (rendering_wanted(command)) return render_reports(command, reports);

  const report_mode mode = launcher::output_mode(reports.front());
  for (std::size_t i = 1; i < reports.size(); ++i) {
    if (launcher::output_mode(reports[i]) != mode) {
      print_error(command.prefix() + say(text(phrases::batch_one_output, std::to_string(i + 1))));
      return kBadInputStatus;
    }
  }

  progress_bar progress(reports.size(), start);
  if (mode != report_mode::report_file) {
    // The printer takes the reports one after another.
    for (std::size_t i = 0; i < reports.size(); ++i) {
      posix_target printer;
      const report_outcome outcome = launcher::run(reports[i], printer);
      if (outcome.what == report_outcome::kind::rejected) return internal_fault(command, outcome);
      if (outcome.what == report_outcome::kind::channel_failure) {
        progress.clear();
        return channel_failure(command, outcome.error, mode, printer.failure(),
                               say(text(phrases::printed_before, std::to_string(i),
                                        std::to_string(reports.size()))));
      }
      progress.update(i + 1);
    }
    progress.clear();
    tell_where(mode, reports.size());
    return 0;
  }

  // The file takes the whole batch in one write, or nothing of it.
  std::string bytes;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    launcher::built_report built = launcher::build(reports[i]);
    if (built.outcome.what != report_outcome::kind::completed) {
      return internal_fault(command, built.outcome);
    }
    bytes += built.bytes;
    progress.update(i + 1);
  }
  progress.clear();
  const std::string none_written = say(text(phrases::nothing_of_batch));
  posix_target file;
  if (const std::optional<error_number> error = file.open(report_mode::report_file)) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  if (const std::optional<error_number> error = file.commit(bytes)) {
    return channel_failure(command, *error, mode, file.failure(), none_written);
  }
  tell_where(mode, reports.size());
  return 0;
}

// Options that cannot go together, each named on its own line.
bool conflicting(const report_command& command) {
  bool conflict = false;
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
  install_signal_handling();
  if (conflicting(command)) return kBadInputStatus;
  return command.csv_option->count() > 0 ? run_batch(command) : run_single(command);
}

std::string upper(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void add_report_command(CLI::App& app, int& status, report_kind report) {
  auto command = std::make_shared<report_command>();
  command->report = report;
  command->name = std::string(launcher::name_of(report));
  for (const option_info& info : launcher::options_of(report)) command->infos.push_back(&info);
  command->values.resize(command->infos.size());

  static constexpr const language::phrase* descriptions[] = {
      &phrases::describe_ratenplan, &phrases::describe_einmalplan, &phrases::describe_zielkapital,
      &phrases::describe_zielrente, &phrases::describe_festgeld,
  };
  CLI::App* sub =
      app.add_subcommand(command->name, say(text(*descriptions[static_cast<int>(report)])));
  sub->footer(example_of(report));
  // The help flag comes with the other options, after the required ones.
  sub->set_help_flag();

  // The required inputs first, then the drawdown choice, then the rest.
  command->options.resize(command->infos.size());
  CLI::Option* drawdown = nullptr;
  auto add = [&](std::size_t i) {
    const option_info& info = *command->infos[i];
    std::string help = say(text(info.help));
    if (!info.example.empty() && info.default_value.empty()) {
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
    option->group(say(text(info.required ? phrases::group_required : phrases::group_options)));
    command->options[i] = option;
    if (info.name == kDrawdown) drawdown = option;
  };
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) {
      sub->set_help_flag("-h,--help", say(text(phrases::help_flag)))
          ->group(say(text(phrases::group_options)));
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
                                           say(text(phrases::help_without_drawdown)));
      without->group(one_of);
      without->excludes(drawdown);
    }
  }

  const std::string options_group = say(text(phrases::group_options));
  const std::string file = say(text(phrases::file_placeholder));
  sub->add_flag("--parameter", command->list_parameters, say(text(phrases::help_parameter)))
      ->group(options_group);
  command->csv_option = sub->add_option("--csv", command->csv, say(text(phrases::help_csv)));
  command->csv_option->type_name(file)->group(options_group);
  command->renderings = {
      {"pdf", render::format::pdf, {}, nullptr},
      {"html", render::format::html, {}, nullptr},
      {"png", render::format::png, {}, nullptr},
      {"svg", render::format::svg, {}, nullptr},
  };
  for (rendering& wanted : command->renderings) {
    const bool pages = wanted.option == "png" || wanted.option == "svg";
    wanted.given = sub->add_option(
        "--" + std::string(wanted.option), wanted.path,
        say(text(pages ? phrases::help_draw_pages : phrases::help_draw, upper(wanted.option))));
    wanted.given->type_name(file)->group(options_group);
  }

  sub->callback([command, &status] { status = run_command(*command); });
}

}  // namespace

void add_report_commands(CLI::App& app, int& status) {
  for (report_kind report : launcher::all_reports()) add_report_command(app, status, report);
}

}  // namespace quantomat::program
