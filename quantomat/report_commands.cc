#include "quantomat/commands.h"

namespace quantomat::program {
// Placeholder until the command lands.
void add_report_commands(CLI::App&, int&) {}
}  // namespace quantomat::program
