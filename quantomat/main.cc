// quantomat: every report from a person's own figures, rendered or served.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "frame/outside_text.h"
#include "launcher/launcher.h"
#include "quantomat/commands.h"
#include "quantomat/report_output.h"

namespace {

constexpr std::string_view kOutOfMemory =
    "quantomat: out of memory; nothing was written; close other programs, then try again";

// Out of memory where no command can meet it (before main, or where an
// exception may not pass): the same line and status instead of an abort.
[[noreturn]] void end_on_terminate() {
  try {
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    quantomat::program::say_without_heap({kOutOfMemory});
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

int run(int argc, char** argv) {
  quantomat::launcher::on_arithmetic_out_of_memory(kArithmeticOutOfMemory, 2);
  CLI::App app{"QUANTOMAT: interest and savings reports from your own figures", "quantomat"};
  app.require_subcommand(1);
  int status = 0;
  quantomat::program::add_report_commands(app, status);
  quantomat::program::add_render_command(app, status);
  quantomat::program::add_serve_command(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    // A usage fault is one line, like every other fault.
    std::string who = "quantomat";
    for (const CLI::App* command : app.get_subcommands()) who += " " + command->get_name();
    std::cerr << who << ": " << quantomat::escaped(e.what()) << " (see " << who << " --help)\n";
    return 2;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The commands meet it themselves; this is the command line's own.
    quantomat::program::say_without_heap({kOutOfMemory});
    return 2;
  }
}
