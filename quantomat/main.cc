// quantomat: every report from a person's own figures, rendered or served.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "quantomat/commands.h"

int main(int argc, char** argv) {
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
