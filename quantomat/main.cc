// quantomat: every report from a person's own figures, rendered or served.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/language.h"
#include "launcher/input.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"
#include "quantomat/version.h"

namespace {

using quantomat::language::text;
using quantomat::program::say;
namespace phrases = quantomat::program::phrases;

// The help's own words in the language of the run.
std::shared_ptr<CLI::Formatter> formatter() {
  // The first argument of label is CLI11's own key and must be spelled as the library spells it; a
  // key without an entry is printed as it stands, in English. FILE is a type name and is replaced
  // the same way.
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

// The views point into the name strings that the App objects own, so the result is good only while
// those commands live and keep their names.
std::vector<std::string_view> names_of(const std::vector<CLI::App*>& commands) {
  std::vector<std::string_view> names;
  for (const CLI::App* command : commands) names.push_back(command->get_name());
  return names;
}

// The long option names of a command, without dashes.
std::vector<std::string> option_names(const CLI::App& command) {
  // An option with only a short name adds nothing here, so it can't be suggested for a mistyped
  // long one.
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  }
  return names;
}

// The usage fault in words: one line per fault, each naming the nearest
// valid name where one is near.
std::vector<text> usage_faults(const CLI::ParseError& error, const CLI::App& command) {
  // The kind of error decides which words are cut out of the library's message. An error whose
  // text lacks the expected marker falls through to the general phrase at the end, so the result
  // holds at least one fault.
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<text> faults;
    const std::vector<std::string> names = option_names(command);
    // These views refer to the strings in names, which must stay unchanged while they are in use.
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::string> extras = command.remaining();
    bool named_option = false;
    for (const std::string& extra : extras) {
      // Once an unknown option is found, words without dashes are passed over, since they may be
      // its value: "--unbekannt 1" gives one fault for --unbekannt and none for 1.
      if (!extra.starts_with("--")) continue;
      named_option = true;
      // For "--zinz=5" the "=" is at 6, so 4 characters from position 2 give "zinz". Without "="
      // the count is npos - 2, which takes the rest of the word.
      const std::string name = extra.substr(2, extra.find('=') - 2);
      const std::string_view near = quantomat::language::nearest(name, views);
      const std::string shown = quantomat::launcher::input::shown_name("--" + name);
      faults.push_back(near.empty() ? text(phrases::unknown_option_far, shown)
                                    : text(phrases::unknown_option, shown,
                                           "--" + std::string(near)));
    }
    if (!named_option) {
      for (const std::string& extra : extras) {
        faults.push_back(text(phrases::unexpected_argument, quantomat::launcher::input::quoted(extra)));
      }
    }
    if (!faults.empty()) return faults;
  }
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
    // The message "--von is required" leaves "--von" as the subject.
    if (end != std::string::npos) return {text(phrases::is_required, what.substr(0, end))};
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    // The marker with its two blanks is 10 characters long, hence the + 10: "--pdf excludes
    // --parameter" yields "--pdf" and "--parameter".
    const std::size_t mark = what.find(" excludes ");
    if (mark != std::string::npos) {
      return {text(phrases::exclude_each_other, what.substr(0, mark), what.substr(mark + 10))};
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr &&
      what.find("was given") != std::string::npos) {
    return {text(phrases::given_twice, subject)};
  }
  // No special case matched, so the library's own message goes into the general phrase whole.
  return {text(phrases::usage_fault, what)};
}

}  // namespace

int main(int argc, char** argv) {
  // The language is chosen here, once, for the whole run.
  quantomat::program::spoken();
  // Here and below, say turns each help text into a finished string at once, so the choice of
  // language has to come before the first of them.
  CLI::App app{say(text(phrases::program_description)), "quantomat"};
  app.formatter(formatter());
  // CLI11 applies option defaults only to options added later, so the group is set before the help
  // flag, --version and the commands.
  app.option_defaults()->group(say(text(phrases::group_options)));
  app.set_help_flag("-h,--help", say(text(phrases::help_flag)));
  const std::string version_help = say(text(phrases::version_flag));
  // Registering the flag puts it into the help. A command line that begins with it is answered
  // further down, before any parsing.
  app.add_flag("--version", version_help);
  app.require_subcommand(1);
  int status = 0;
  quantomat::program::add_report_commands(app, status);
  quantomat::program::add_render_command(app, status);
  quantomat::program::add_serve_command(app, status);
  // An empty filter returns the registered subcommands whether or not they were parsed, so this
  // loop must follow the three add calls.
  for (CLI::App* command : app.get_subcommands({})) {
    command->group(say(text(phrases::group_commands)));
  }

  // The first word is the subcommand, --version or a help flag.
  if (argc > 1 && std::string_view(argv[1]) == "--version") {
    std::cout << quantomat::program::version_text();
    return 0;
  }
  if (argc == 1) {
    std::cerr << "quantomat: " << say(text(phrases::see_help, text(phrases::command_missing), "quantomat"))
              << '\n';
    return 2;
  }
  // A mistyped command is caught before parsing, where the nearest name can still be offered.
  // Words starting with "-" are left to the parser, so a help flag may come first.
  if (argc > 1 && !std::string_view(argv[1]).starts_with("-")) {
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    const std::vector<std::string_view> names = names_of(commands);
    const std::string_view typed = argv[1];
    if (std::find(names.begin(), names.end(), typed) == names.end()) {
      const std::string_view near = quantomat::language::nearest(typed, names);
      const std::string shown = quantomat::launcher::input::quoted(typed);
      const text fault = near.empty() ? text(phrases::unknown_command_far, shown)
                                      : text(phrases::unknown_command, shown, std::string(near));
      std::cerr << "quantomat: " << say(text(phrases::see_help, fault, "quantomat")) << '\n';
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Exit code 0 marks a request for help, not a fault; app.exit prints the help and returns 0.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    // A usage fault is one line, like every other fault.
    std::string who = "quantomat";
    const CLI::App* command = &app;
    // Without a filter, get_subcommands returns only the parsed ones. For festgeld, who becomes
    // "quantomat festgeld", and the options of that command are the ones searched for a near name.
    for (const CLI::App* parsed : app.get_subcommands()) {
      who += " " + parsed->get_name();
      command = parsed;
    }
    for (const text& fault : usage_faults(e, *command)) {
      std::cerr << who << ": " << say(text(phrases::see_help, fault, who)) << '\n';
    }
    return 2;
  }
  return status;
}
