// quantomat-serve: the helper that serves the web page, for quantomat serve.
#include "quantomat/commands.h"

int main(int argc, char** argv) {
  using namespace quantomat::program;
  return run_quantomat(argc, argv, {.render = nullptr, .draw = nullptr, .serve = run_serve});
}
