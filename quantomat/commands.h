// The subcommands of the quantomat program. Each adds itself to the command
// line; its callback leaves the command to run in chosen, which is run once
// the whole command line has been found sound.
//
// Drawing and serving need large libraries that a report written to the
// file or the printer never uses, so they live in helper executables beside
// the installation (libexec/quantomat/): quantomat defines every command's
// options, and a command whose part this executable lacks is handed, with
// the same arguments, to the helper that has it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Only the files that set up the command line see the argument library, so
// that its static objects are made once per start.
namespace CLI {
class App;
}  // namespace CLI

namespace quantomat::program {

// quantomat render INPUT [-o OUTPUT] [--format ...], as parsed.
struct render_options {
  std::string input;
  std::string output;  // empty: standard output
  std::string format;
};

// One drawing a report subcommand was asked for: the option without dashes
// ("pdf", "html", "png", "svg") and the file.
struct drawing_request {
  std::string_view option;
  std::string path;
};

// A report to draw: its bytes built with emphasis, and the blocks of its
// Rechenweg for pages of their own (none when it was not asked for).
struct drawn_report {
  std::string bytes;
  std::vector<std::vector<std::string>> rechenweg;
};

// A command as the command line chose it; its exit status.
using chosen_command = std::function<int()>;

// How much of a command to set up.
enum class command_setup {
  whole,    // every option with its help text: for the command's help
  running,  // every option, without the texts only its help shows: for a run
  listed,   // its name and what it does: for the list in quantomat --help
};

// The parts of the commands that an executable runs itself; a missing part
// is run by its helper.
struct command_parts {
  // Runs quantomat render; the exit status.
  int (*render)(const render_options& options) = nullptr;
  // Draws reports into the files asked for, messages prefixed with prefix
  // ("quantomat ratenplan: "); the exit status. table is the path of the
  // table written beside them (--tabelle; empty for none), which no
  // drawing may take.
  int (*draw)(const std::string& prefix, const std::vector<drawn_report>& reports,
              const std::vector<drawing_request>& drawings, const std::string& table) = nullptr;
  // Runs quantomat serve on the --listen text; the exit status.
  int (*serve)(const std::string& listen) = nullptr;
};

// The helpers: drawing (render and the report subcommands' --pdf, --html,
// --png, --svg) and the web page.
inline constexpr const char* kRenderHelper = "quantomat-render";
inline constexpr const char* kServeHelper = "quantomat-serve";

// Parses the command line and runs its command with the parts given; the
// exit status.
int run_quantomat(int argc, char** argv, const command_parts& parts);

// Replaces this process by the helper, found beside this executable's own
// file (never through PATH or the current folder), with the arguments
// run_quantomat was given. Returns only when that fails: the exit status,
// after one line on standard error.
int run_in_helper(const char* helper);

// The five report subcommands, with batch mode and the rendering options;
// only the one named so when only is not empty.
void add_report_commands(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                         std::string_view only = {}, command_setup setup = command_setup::whole);
// quantomat render INPUT [-o OUTPUT] [--format ...]
void add_render_command(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                        command_setup setup = command_setup::whole);
// quantomat serve [--listen ADDR:PORT]
void add_serve_command(CLI::App& app, chosen_command& chosen, const command_parts& parts,
                       command_setup setup = command_setup::whole);

// The parts of the helpers (render_command.cc, draw_reports.cc,
// serve_command.cc).
int run_render(const render_options& options);
int draw_reports(const std::string& prefix, const std::vector<drawn_report>& reports,
                 const std::vector<drawing_request>& drawings, const std::string& table);
int run_serve(const std::string& listen);

}  // namespace quantomat::program
