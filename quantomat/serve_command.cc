#include "quantomat/commands.h"

namespace quantomat::program {
// Placeholder until the command lands.
void add_serve_command(CLI::App&, int&) {}
}  // namespace quantomat::program
