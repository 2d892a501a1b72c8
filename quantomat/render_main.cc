// quantomat-render: the helper that draws, for quantomat render and the
// report subcommands' --pdf, --html, --png and --svg.
#include "quantomat/commands.h"

int main(int argc, char** argv) {
  using namespace quantomat::program;
  return run_quantomat(argc, argv, {.render = run_render, .draw = draw_reports, .serve = nullptr});
}
