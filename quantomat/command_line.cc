// The command line of every quantomat executable, and the hand-over of a
// command to the helper that runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/outside_text.h"
#include "language/language.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/standard_output.h"
#include "quantomat/speech.h"
#include "quantomat/version.h"

#ifndef QUANTOMAT_HELPER_DIR
#error "QUANTOMAT_HELPER_DIR: the helpers' folder relative to the folder of quantomat"
#endif

namespace quantomat::program {

namespace {

using language::text;

// A helper that cannot be started is a broken installation.
constexpr int kInternalFaultStatus = 70;

char** g_arguments = nullptr;

// Out of memory where no command can meet it (before main, or where an
// exception may not pass): the same line and status instead of an abort.
// Without an exception in flight it is the runtime that could not even
// allocate the bad_alloc (its emergency pool was never had); no thread of
// ours ends here otherwise.
[[noreturn]] void end_on_terminate() {
  bool out_of_memory = true;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      out_of_memory = false;
    }
  }
  if (!out_of_memory) std::abort();
  say_without_heap({"quantomat: ", heapless(phrases::out_of_memory_command_line)});
  std::_Exit(2);
}

// Before every other static object of the program, some of which allocate;
// the language is chosen here, once, for the whole run, so that running out
// of memory finds it chosen.
__attribute__((constructor(101))) void set_terminate_handler() {
  std::set_terminate(end_on_terminate);
  spoken();
}

int parse_and_run(int argc, char** argv, const command_parts& parts);

// The formats of quantomat render --format.
constexpr std::string_view kFormats[] = {"pdf", "png", "svg", "html", "text", "ansi"};

}  // namespace

int run_in_helper(const char* helper) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::cerr << "quantomat: "
              << say(text(phrases::cannot_find_self, helper, cause_of(n < 0 ? errno : ENOENT)))
              << '\n';
    return kInternalFaultStatus;
  }
  // The link names the file itself, every link resolved, so ".." is exact.
  const std::string path = (std::filesystem::path(std::string(self, static_cast<std::size_t>(n)))
                                .parent_path() /
                            QUANTOMAT_HELPER_DIR / helper)
                               .lexically_normal()
                               .string();
  std::cout.flush();
  std::cerr.flush();
  ::execv(path.c_str(), g_arguments);
  const int error = errno;
  std::cerr << "quantomat: " << say(text(phrases::cannot_start_helper, escaped(path), cause_of(error)))
            << '\n';
  return kInternalFaultStatus;
}

void add_render_command(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                        command_setup setup) {
  CLI::App* render = app.add_subcommand("render", say(text(phrases::help_render)));
  if (setup == command_setup::listed) return;
  auto options = std::make_shared<render_options>();
  render->set_help_flag("-h,--help", say(text(phrases::help_flag)));
  // The values named in the language of the help, not by their C++ type ("TEXT").
  render
      ->add_option(say(text(phrases::label_input)), options->input,
                   say(text(phrases::help_render_input)))
      ->required()
      ->type_name("");
  render->add_option("-o,--output", options->output, say(text(phrases::help_render_output)))
      ->type_name(say(text(phrases::file_placeholder)));
  // One of the formats; a near miss is named ("pfd": "pdf").
  const CLI::Validator format_check(
      [](const std::string& typed) -> std::string {
        if (std::find(std::begin(kFormats), std::end(kFormats), typed) != std::end(kFormats)) return {};
        const std::string_view near = language::nearest(typed, kFormats);
        const std::string shown = launcher::input::quoted(typed);
        return say(near.empty() ? text(phrases::format_unknown, shown)
                                : text(phrases::format_near, shown, std::string(near)));
      },
      "{pdf,png,svg,html,text,ansi}");
  render->add_option("--format", options->format, say(text(phrases::help_render_format)))
      ->type_name("FORMAT")
      ->check(format_check);
  render->footer(say(text(phrases::render_footer)));
  const auto run = parts.render;
  render->callback([options, run, &chosen] {
    chosen = [options, run] { return run != nullptr ? run(*options) : run_in_helper(kRenderHelper); };
  });
}

void add_serve_command(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                       command_setup setup) {
  CLI::App* serve = app.add_subcommand("serve", say(text(phrases::help_serve)));
  if (setup == command_setup::listed) return;
  serve->set_help_flag("-h,--help", say(text(phrases::help_flag)));
  auto listen = std::make_shared<std::string>("127.0.0.1:8437");
  serve->add_option("--listen", *listen, say(text(phrases::help_listen)))
      ->type_name("HOST:PORT")
      ->capture_default_str();
  const auto run = parts.serve;
  serve->callback([listen, run, &chosen] {
    chosen = [listen, run] { return run != nullptr ? run(*listen) : run_in_helper(kServeHelper); };
  });
}

int run_quantomat(int argc, char** argv, const command_parts& parts) {
  try {
    return parse_and_run(argc, argv, parts);
  } catch (const std::bad_alloc&) {
    // The commands meet it themselves; this is the command line's own.
    say_without_heap({"quantomat: ", heapless(phrases::out_of_memory_command_line)});
    return 2;
  }
}

namespace {

// The help's own words in the language of the run.
std::shared_ptr<CLI::Formatter> formatter() {
  auto f = std::make_shared<CLI::Formatter>();
  f->label("Usage", say(text(phrases::label_usage)));
  f->label("OPTIONS", say(text(phrases::label_options)));
  f->label("SUBCOMMAND", say(text(phrases::label_command)));
  f->label("SUBCOMMANDS", say(text(phrases::label_command)));
  f->label("Positionals", say(text(phrases::label_positionals)));
  f->label("REQUIRED", say(text(phrases::label_required)));
  f->label("Excludes", say(text(phrases::label_excludes)));
  f->label("Needs", say(text(phrases::label_needs)));
  f->label("FILE", say(text(phrases::file_placeholder)));
  f->column_width(34);
  return f;
}

// The names of every subcommand, set up or not: the reports, render, serve.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (launcher::report_kind report : launcher::all_reports()) {
    names.push_back(launcher::name_of(report));
  }
  names.push_back("render");
  names.push_back("serve");
  return names;
}

// The long option names of a command, without dashes.
std::vector<std::string> option_names(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  }
  return names;
}

// The arguments a command was left with in words: each mistyped option
// with the nearest valid name where one is near, or, without one, each
// argument that no option took.
std::vector<text> extras_faults(const CLI::App& command) {
  std::vector<text> faults;
  const std::vector<std::string> names = option_names(command);
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::string> extras = command.remaining();
  bool named_option = false;
  for (const std::string& extra : extras) {
    if (!extra.starts_with("--")) continue;
    named_option = true;
    const std::string name = extra.substr(2, extra.find('=') - 2);
    const std::string_view near = language::nearest(name, views);
    const std::string shown = launcher::input::shown_name("--" + name);
    faults.push_back(near.empty() ? text(phrases::unknown_option_far, shown)
                                  : text(phrases::unknown_option, shown, "--" + std::string(near)));
  }
  if (!named_option) {
    for (const std::string& extra : extras) {
      faults.push_back(text(phrases::unexpected_argument, launcher::input::quoted(extra)));
    }
  }
  return faults;
}

// The usage fault in words: one line per fault, each naming the nearest
// valid name where one is near.
std::vector<text> usage_faults(const CLI::ParseError& error, const CLI::App& command) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<text> faults = extras_faults(command);
    if (!faults.empty()) return faults;
  }
  // A check of ours (--format) has said it in words: "--format: ...".
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return {text(what)};
  // CLI11 names the option first: "--kapital: 1 required TEXT missing".
  const std::size_t colon = what.find(": ");
  const std::string subject = colon == std::string::npos ? what : what.substr(0, colon);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return {text(what.find("missing") != std::string::npos ? phrases::value_missing
                                                           : phrases::too_many_values,
                 subject)};
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    const std::size_t end = what.find(" is required");
    if (end != std::string::npos) return {text(phrases::is_required, what.substr(0, end))};
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    const std::size_t mark = what.find(" excludes ");
    if (mark != std::string::npos) {
      return {text(phrases::exclude_each_other, what.substr(0, mark), what.substr(mark + 10))};
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr &&
      what.find("was given") != std::string::npos) {
    return {text(phrases::given_twice, subject)};
  }
  return {text(phrases::usage_fault, what)};
}

// Where -h or --help stands among the arguments before a "--", the command
// whose help it asks for: the first argument that names one, or quantomat
// itself (empty); nothing without a help flag.
std::optional<std::string_view> help_asked_for(int argc, char** argv) {
  std::optional<std::string_view> command;
  bool asked = false;
  const std::vector<std::string_view> names = command_names();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") asked = true;
    if (!command && !argument.starts_with("-")) {
      const bool named = std::find(names.begin(), names.end(), argument) != names.end();
      command = named ? argument : std::string_view();
    }
  }
  if (!asked) return std::nullopt;
  return command.value_or(std::string_view());
}

// Sets up quantomat's command line: the command named (every command when
// empty) as the setup says.
void set_up(CLI::App& app, std::string_view named, command_setup setup, chosen_command& chosen,
            const command_parts& parts) {
  // The help's own words, only where a help is shown; the commands take
  // them on from here.
  if (setup != command_setup::running) app.formatter(formatter());
  app.option_defaults()->group(say(text(phrases::group_options)));
  app.set_help_flag("-h,--help", say(text(phrases::help_flag)));
  const std::string version_help = say(text(phrases::version_flag));
  app.add_flag("--version", version_help);
  app.require_subcommand(1);
  if (named.empty() || launcher::report_named(named)) add_report_commands(app, chosen, parts, named, setup);
  if (named.empty() || named == "render") add_render_command(app, chosen, parts, setup);
  if (named.empty() || named == "serve") add_serve_command(app, chosen, parts, setup);
  // The commands keep what they do not take, so that a mistyped option is
  // named after the parse rather than reported by an exception.
  const std::string commands_group = say(text(phrases::group_commands));
  for (CLI::App* command : app.get_subcommands({})) command->group(commands_group)->allow_extras();
}

// The help of the command (quantomat's own when empty, which lists the
// commands by name), as the argument library formats it, without the
// parse, which would report it by an exception.
int show_help(std::string_view command, const command_parts& parts) {
  CLI::App app{say(text(phrases::program_description)), "quantomat"};
  chosen_command none;
  set_up(app, command, command.empty() ? command_setup::listed : command_setup::whole, none, parts);
  std::cout << (command.empty() ? app.help() : app.get_subcommand(std::string(command))->help("quantomat"));
  return 0;
}

// A usage fault: one line, like every other fault, for the command who
// ("quantomat ratenplan").
void print_usage_fault(const std::string& who, const text& fault) {
  std::cerr << who << ": " << escaped(say(text(phrases::see_help, fault, who))) << '\n';
}

int parse_and_run(int argc, char** argv, const command_parts& parts) {
  static const std::string arithmetic_out_of_memory =
      "quantomat: " + std::string(heapless(phrases::out_of_memory_figures)) + "\n";
  launcher::on_arithmetic_out_of_memory(arithmetic_out_of_memory, 2);
  g_arguments = argv;

  // The first word is the subcommand, --version or a help flag.
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    std::cout << version_text();
    return 0;
  }
  if (argc == 1) {
    print_usage_fault("quantomat", text(phrases::command_missing));
    return 2;
  }
  if (!first.starts_with("-")) {
    const std::vector<std::string_view> known = command_names();
    if (std::find(known.begin(), known.end(), first) == known.end()) {
      const std::string_view near = language::nearest(first, known);
      const std::string shown = launcher::input::quoted(first);
      print_usage_fault("quantomat", near.empty()
                                         ? text(phrases::unknown_command_far, shown)
                                         : text(phrases::unknown_command, shown, std::string(near)));
      return 2;
    }
  }

  // A report starts once per report: when the first argument names a
  // command, only that one is set up. Anything else sees every command.
  if (const std::optional<std::string_view> help = help_asked_for(argc, argv)) {
    return show_help(*help, parts);
  }
  const std::vector<std::string_view> names = command_names();
  const bool named = std::find(names.begin(), names.end(), first) != names.end();
  CLI::App app{say(text(phrases::program_description)), "quantomat"};
  chosen_command chosen;
  set_up(app, named ? first : std::string_view(), command_setup::running, chosen, parts);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      // A help flag that the search above did not see ("-hx").
      const std::vector<CLI::App*> parsed = app.get_subcommands();
      return show_help(parsed.empty() ? std::string_view() : std::string_view(parsed.front()->get_name()), parts);
    }
    std::string who = "quantomat";
    const CLI::App* command = &app;
    for (const CLI::App* parsed : app.get_subcommands()) {
      who += " " + parsed->get_name();
      command = parsed;
    }
    for (const text& fault : usage_faults(e, *command)) print_usage_fault(who, fault);
    return 2;
  }
  for (const CLI::App* parsed : app.get_subcommands()) {
    if (parsed->remaining().empty()) continue;
    for (const text& fault : extras_faults(*parsed)) {
      print_usage_fault("quantomat " + parsed->get_name(), fault);
    }
    return 2;
  }
  return chosen ? chosen() : 0;
}

}  // namespace

}  // namespace quantomat::program
