/*
 * Runs the zielkapital report as a program of its own, handing program_main the report call.
 */
#include "frame/program.h"
#include "modules/sparziel/sparziel.h"

int main(int argc, char** argv) {
  return quantomat::program_main(argc, argv, [](std::span<const std::string_view> parameters) {
    return quantomat::sparziel::run_report(quantomat::sparziel::zielkapital, parameters);
  });
}
