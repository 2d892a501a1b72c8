/*
 * Starts the einmalplan program: program_main receives the arguments and a callback to run_report.
 */
#include "frame/program.h"
#include "modules/einmalplan/einmalplan.h"

int main(int argc, char** argv) {
  return quantomat::program_main(argc, argv, [](std::span<const std::string_view> parameters) {
    return quantomat::einmalplan::run_report(parameters);
  });
}
