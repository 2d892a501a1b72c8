// quantomat: every report from a person's own figures, rendered or served.
#include <CLI/CLI.hpp>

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
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return status;
}
