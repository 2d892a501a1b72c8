/*
 * Starts the ratenplan program: program_main is given run_report as its callback.
 */
#include "frame/program.h"
#include "modules/ratenplan/ratenplan.h"

int main(int argc, char** argv) {
  return quantomat::program_main(argc, argv, [](std::span<const std::string_view> parameters) {
    return quantomat::ratenplan::run_report(parameters);
  });
}
