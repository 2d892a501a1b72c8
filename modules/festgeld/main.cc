/*
 * Starts the festgeld program by handing program_main a callback to run_report.
 */
#include "frame/program.h"
#include "modules/festgeld/festgeld.h"

int main(int argc, char** argv) {
  return quantomat::program_main(argc, argv, [](std::span<const std::string_view> parameters) {
    return quantomat::festgeld::run_report(parameters);
  });
}
