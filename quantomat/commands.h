// The subcommands of the quantomat program. Each adds itself to the command
// line; its callback runs the command and leaves the exit status in status.
#pragma once

#include <CLI/CLI.hpp>

namespace quantomat::program {

// The five report subcommands, with batch mode and the rendering options.
void add_report_commands(CLI::App& app, int& status);
// quantomat render INPUT [-o OUTPUT] [--format ...]
void add_render_command(CLI::App& app, int& status);
// quantomat serve [--listen ADDR:PORT]
void add_serve_command(CLI::App& app, int& status);

}  // namespace quantomat::program
