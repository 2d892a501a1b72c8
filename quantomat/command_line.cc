// The command line of every quantomat executable, and the hand-over of a
// command to the helper that runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>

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

#include "frame/outside_text.h"
#include "launcher/launcher.h"
#include "quantomat/commands.h"
#include "quantomat/report_output.h"

#ifndef QUANTOMAT_HELPER_DIR
#error "QUANTOMAT_HELPER_DIR: the helpers' folder relative to the folder of quantomat"
#endif

namespace quantomat::program {

namespace {

// A helper that cannot be started is a broken installation.
constexpr int kInternalFaultStatus = 70;

char** g_arguments = nullptr;

constexpr std::string_view kOutOfMemory =
    "quantomat: out of memory; nothing was written; close other programs, then try again";

// Out of memory where no command can meet it (before main, or where an
// exception may not pass): the same line and status instead of an abort.
// Without an exception in flight it is the runtime that could not even
// allocate the bad_alloc (its emergency pool was never had); no thread of
// ours ends here otherwise.
[[noreturn]] void end_on_terminate() {
  try {
    std::exception_ptr current = std::current_exception();
    if (!current) {
      say_without_heap({kOutOfMemory});
      std::_Exit(2);
    }
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    say_without_heap({kOutOfMemory});
    std::_Exit(2);
  } catch (...) {
  }
  std::abort();
}

// Before every other static object of the program, some of which allocate.
__attribute__((constructor(101))) void set_terminate_handler() { std::set_terminate(end_on_terminate); }

constexpr std::string_view kArithmeticOutOfMemory =
    "quantomat: out of memory while the figures were worked out; nothing was written; close other "
    "programs, then try again\n";

int parse_and_run(int argc, char** argv, const command_parts& parts);

}  // namespace

int run_in_helper(const char* helper) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::cerr << "quantomat: cannot find its own file to start " << helper << ": "
              << std::strerror(n < 0 ? errno : ENOENT) << '\n';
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
  std::cerr << "quantomat: cannot start " << path << ": " << std::strerror(errno)
            << "; reinstall quantomat\n";
  return kInternalFaultStatus;
}

void add_render_command(CLI::App& app, int& status, const command_parts& parts) {
  auto options = std::make_shared<render_options>();
  CLI::App* render = app.add_subcommand(
      "render", "Show a report file (QUANTOMA.TXT) or the bytes a printer mode sent as pdf, png, svg, html or text");
  render->add_option("INPUT", options->input, "The report bytes; - for standard input")->required();
  render->add_option("-o,--output", options->output,
                     "Where to write; - or none for standard output. png and svg write one file per page: "
                     "FILE for one page, else FILE-1, FILE-2, ... before the extension");
  render->add_option("--format", options->format,
                     "pdf, png, svg, html, text (plain UTF-8) or ansi (UTF-8 with ANSI bold); by default "
                     "from the output's extension, and on standard output ansi for a terminal, else text")
      ->check(CLI::IsMember({"pdf", "png", "svg", "html", "text", "ansi"}));
  render->footer(
      "Emphasis shows as bold; the tables of ratenplan and einmalplan are followed by a chart (pdf, png, svg, "
      "html). Bytes that fit no rule are shown and warned about on standard error with their offset. "
      "A line longer than 80 columns wraps onto the next line, as an 80-column printer prints it; of a run "
      "of empty pages one is shown. Both are warned about.\n"
      "Limits: at most 64 MiB of input and 10000 pages (thousands of reports).\n"
      "Exit status: 0 drawn; 2 bad input or usage (a missing or unreadable input, one that is no report, "
      "one too large, an unknown format); 1 the output could not be written.\n"
      "Examples:\n  quantomat render QUANTOMA.TXT --format ansi | less -R\n"
      "  quantomat render QUANTOMA.TXT -o bericht.pdf && lp bericht.pdf\n");
  const auto run = parts.render;
  render->callback([options, run, &status] {
    status = run != nullptr ? run(*options) : run_in_helper(kRenderHelper);
  });
}

void add_serve_command(CLI::App& app, int& status, const command_parts& parts) {
  CLI::App* serve = app.add_subcommand(
      "serve", "Serve the reports as a local web page (loopback only unless told otherwise)");
  auto listen = std::make_shared<std::string>("127.0.0.1:8437");
  serve->add_option("--listen", *listen,
                    "Address and port to listen on, HOST:PORT or [V6HOST]:PORT; port 0 picks a free one")
      ->capture_default_str();
  const auto run = parts.serve;
  serve->callback([listen, run, &status] {
    status = run != nullptr ? run(*listen) : run_in_helper(kServeHelper);
  });
}

int run_quantomat(int argc, char** argv, const command_parts& parts) {
  try {
    return parse_and_run(argc, argv, parts);
  } catch (const std::bad_alloc&) {
    // The commands meet it themselves; this is the command line's own.
    say_without_heap({kOutOfMemory});
    return 2;
  }
}

namespace {

int parse_and_run(int argc, char** argv, const command_parts& parts) {
  launcher::on_arithmetic_out_of_memory(kArithmeticOutOfMemory, 2);
  g_arguments = argv;
  CLI::App app{"QUANTOMAT: interest and savings reports from your own figures", "quantomat"};
  app.require_subcommand(1);
  int status = 0;
  // A report starts once per report: when the first argument names one,
  // only its command is set up. Anything else sees every command.
  const std::string_view first = argc > 1 ? argv[1] : "";
  const std::optional<launcher::report_kind> named = launcher::report_named(first);
  add_report_commands(app, status, parts, named ? first : std::string_view());
  if (!named) {
    add_render_command(app, status, parts);
    add_serve_command(app, status, parts);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    // A usage fault is one line, like every other fault.
    std::string who = "quantomat";
    for (const CLI::App* command : app.get_subcommands()) who += " " + command->get_name();
    std::cerr << who << ": " << escaped(e.what()) << " (see " << who << " --help)\n";
    return 2;
  }
  return status;
}

}  // namespace

}  // namespace quantomat::program
