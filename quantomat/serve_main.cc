// quantomat-serve: the helper that serves the web page, for quantomat serve,
// and the drawing processes the server starts from it.
#include <string_view>

#include "quantomat/commands.h"
#include "web/drawing.h"

int main(int argc, char** argv) {
  using namespace quantomat::program;
  if (argc == 2 && std::string_view(argv[1]) == quantomat::web::kDrawingProcessArgument) {
    return quantomat::web::run_drawing_process();
  }
  return run_quantomat(argc, argv, {.render = nullptr, .draw = nullptr, .serve = run_serve});
}
