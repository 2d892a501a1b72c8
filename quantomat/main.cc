// quantomat: every report from a person's own figures, rendered or served.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>
#include <string>

#include "quantomat/commands.h"
#include "quantomat/report_output.h"

namespace {

int run(int argc, char** argv) {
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
    std::cerr << who << ": " << e.what() << " (see " << who << " --help)\n";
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
    quantomat::program::say_without_heap(
        {"quantomat: out of memory: the command line is too large to handle; give a shorter one, or "
         "close other programs, then try again"});
    return 2;
  }
}
