#include "quantomat/commands.h"

namespace quantomat::program {
// Placeholder until the command lands.
void add_render_command(CLI::App&, int&) {}
}  // namespace quantomat::program
